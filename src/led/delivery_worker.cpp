#include "led/delivery_worker.hpp"

#include "led/http_poster.hpp"
#include "led/net.hpp"
#include "util/capabilities.hpp"

namespace orv::led {
namespace {

// A worker between steady submissions wakes this long after the next is due,
// then as often again until it comes; it sleeps for good once a submission is
// kLateLimit overdue, or when submissions are further apart than kMaxPacedGap
// (then the notify's cost no longer matters).
constexpr auto kPollStep = std::chrono::milliseconds(1);
constexpr auto kLateLimit = std::chrono::milliseconds(10);
constexpr auto kMaxPacedGap = std::chrono::seconds(1);

}  // namespace

DeliveryWorker::DeliveryWorker() : thread_([this] { run(); }) {}

DeliveryWorker::~DeliveryWorker() { stop(); }

void DeliveryWorker::submit(std::string_view text, const LedConfig& config) {
  Route route = route_for(text, config, capabilities().REQUESTS_AVAILABLE);
  if (route == Route::none) return;
  auto now = Clock::now();
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || (route == Route::serial && !serial_)) return;
    // Assigning into the waiting job reuses its buffers: no allocation once
    // they have grown to the text's size.
    pending_.text.assign(text);
    pending_.config = config;
    pending_.route = route;
    has_pending_ = true;
    if (last_submit_ != Clock::time_point{}) gap_ = now - last_submit_;
    last_submit_ = now;
    wake = std::exchange(sleeping_, false);
  }
  // Waking a sleeping thread costs 10-40 us on a virtual machine (an IPI to
  // the other core); at a steady pace the worker is awake on time anyway.
  if (wake) work_cv_.notify_one();
}

void DeliveryWorker::abandon_current() {
  ++epoch_;
  wake_.raise();
}

void DeliveryWorker::set_serial(std::shared_ptr<SerialPort> port) {
  std::shared_ptr<SerialPort> old;
  {
    std::lock_guard lock(mutex_);
    old = std::exchange(serial_, std::move(port));
    abandon_current();
  }
  // `old` closes here unless the worker still writes to it; then it closes
  // on the worker as soon as that write gives up.
}

void DeliveryWorker::cancel() {
  std::lock_guard lock(mutex_);
  has_pending_ = false;
  abandon_current();
}

void DeliveryWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    has_pending_ = false;
    wake_.raise();
  }
  work_cv_.notify_one();
  if (thread_.joinable()) thread_.join();
  std::shared_ptr<SerialPort> old;
  std::lock_guard lock(mutex_);
  old = std::move(serial_);
}

bool DeliveryWorker::wait_idle(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return idle_cv_.wait_for(lock, timeout, [this] { return !busy_ && !has_pending_; });
}

void DeliveryWorker::run() {
  Job job;
  for (;;) {
    // Cleared before the job is taken: a cancel or stop that follows raises
    // it again, one that came before is seen in epoch_ / stopping_ below.
    wake_.clear();
    std::shared_ptr<SerialPort> port;
    uint64_t epoch;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      if (!has_pending_) idle_cv_.notify_all();
      wait_for_work(lock);
      if (stopping_) break;
      std::swap(job, pending_);
      has_pending_ = false;
      busy_ = true;
      port = serial_;
      epoch = epoch_;
    }
    Interrupt interrupt{wake_.fd(), [this, epoch] { return stopping_ || epoch_ != epoch; }};
    const bool ok = deliver(job, port.get(), interrupt);
    std::lock_guard lock(mutex_);
    status_ =
        DeliveryStatus{true, ok, ok ? std::string() : std::string("not delivered"), std::chrono::system_clock::now()};
  }
  http_.reset();
  std::lock_guard lock(mutex_);
  busy_ = false;
  idle_cv_.notify_all();
}

void DeliveryWorker::wait_for_work(std::unique_lock<std::mutex>& lock) {
  auto ready = [this] { return stopping_ || has_pending_; };
  while (!ready()) {
    auto now = Clock::now();
    auto due = last_submit_ + gap_;
    if (gap_ <= Clock::duration::zero() || gap_ > kMaxPacedGap || now > due + kLateLimit) {
      sleeping_ = true;
      work_cv_.wait(lock, ready);
      sleeping_ = false;
      return;
    }
    work_cv_.wait_until(lock, std::max(due, now) + kPollStep);
  }
}

DeliveryStatus DeliveryWorker::status() {
  std::lock_guard lock(mutex_);
  return status_;
}

bool DeliveryWorker::deliver(const Job& job, SerialPort* port, const Interrupt& interrupt) {
  // Every failure is silent: the next submission simply tries again.
  try {
    switch (job.route) {
      case Route::none: return false;
      case Route::serial: return port && port->write_all(serial_message(job.text), interrupt);
      case Route::http_then_raw:
        if (auto url = display_url(job.config.ip, job.config.port)) {
          HttpPoster::Outcome outcome = HttpPoster::Outcome::failed;
          try {
            if (!http_) http_ = make_http_poster();
            outcome = http_->post(*url, http_body(job.text, job.config.color), interrupt);
          } catch (const std::exception&) {
            // No usable HTTP client: counts as a failed exchange.
          }
          if (outcome != HttpPoster::Outcome::failed) return outcome == HttpPoster::Outcome::replied;
        }
        [[fallthrough]];
      case Route::raw: return send_raw_line(job.config.ip, job.config.port, job.text, interrupt);
    }
  } catch (const std::exception&) {
  }
  return false;
}

}  // namespace orv::led
