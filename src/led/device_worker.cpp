/*
 * Sends the newest message to a display over HTTP, TCP or a serial port from one background
 * thread. Callers store a message, pace or port under mutex_ and signal work_cv_. run() waits
 * until next_attempt() says the message is due, copies it and calls deliver() with the mutex
 * released, so submitting does not wait for a slow display. The outcome goes into state_, from
 * which the next attempt is worked out, and into status_. The HTTP client, the learnt WLED data
 * and the cut flag belong to the worker thread and are used without the lock.
 */
#include "led/device_worker.hpp"

#include "led/http_poster.hpp"
#include "led/net.hpp"
#include "led/wire.hpp"

namespace orv::led {
namespace {

// GET /json of a WLED holds the effect and palette lists: a few kilobytes.
constexpr size_t kWledInfoLimit = size_t{256} * 1024;

std::string where(const LedConfig& c) { return c.ip + ":" + std::to_string(c.port); }

}  // namespace

// thread_ is the last member declared, so everything run() uses is already built when the thread
// starts. Moving it up in the class would break that.
DeviceWorker::DeviceWorker(ConsoleFn console) : console_(std::move(console)), thread_([this] { run(); }) {}

DeviceWorker::~DeviceWorker() { stop(); }

void DeviceWorker::submit(DeviceMessage message, Pace pace) {
  {
    std::lock_guard lock(mutex_);
    // Once stop() has begun nothing would send the message, and storing it could keep its serial
    // link open.
    if (stopping_) return;
    message_ = std::move(message);
    has_message_ = true;
    pace_ = pace;
    state_.fresh = true;
  }
  work_cv_.notify_one();
}

void DeviceWorker::set_pace(Pace pace) {
  {
    std::lock_guard lock(mutex_);
    pace_ = pace;
  }
  // The worker may be asleep until a time worked out from the old pace; waking it makes it work
  // out the time again.
  work_cv_.notify_one();
}

void DeviceWorker::set_serial(std::shared_ptr<SerialPort> port) {
  {
    std::lock_guard lock(mutex_);
    serial_ = std::move(port);
  }
  work_cv_.notify_one();
}

bool DeviceWorker::finish(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // run() clears fresh and sets busy_ under one lock, so there is no moment between the two that
  // looks idle. A failed message waiting for its retry does not count as waiting here, but a
  // serial message without a link does, and then the full timeout passes.
  return idle_cv_.wait_for(lock, timeout, [this] { return !busy_ && !state_.fresh; });
}

void DeviceWorker::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    wake_.raise();
  }
  work_cv_.notify_one();
  // A second call, such as the destructor's after an explicit stop(), finds the thread already
  // joined and skips this.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  message_ = DeviceMessage{};  // the serial links go with them
  serial_.reset();
}

DeliveryStatus DeviceWorker::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void DeviceWorker::run() {
  for (;;) {
    // Clearing before stopping_ is tested loses no stop: if stop() raised just before this line,
    // the test below still sees the flag.
    wake_.clear();
    DeviceMessage job;
    {
      std::unique_lock lock(mutex_);
      busy_ = false;
      idle_cv_.notify_all();
      for (;;) {
        if (stopping_) return;
        const auto due = next_attempt(state_, pace_);
        const bool can_send = message_.config.kind != Kind::serial || message_.serial || serial_;
        if (has_message_ && can_send && due <= Clock::now()) break;
        // Without a message, a link or a planned time, only a signal can change anything. After
        // each wake the loop tests everything anew, so a wake without cause does no harm.
        if (!has_message_ || !can_send || due == Clock::time_point::max())
          work_cv_.wait(lock);
        else
          work_cv_.wait_until(lock, due);
      }
      // A copy, because message_ is needed again for a repeat or a retry. The job also shares the
      // serial link, which stays open for this delivery even if set_serial() replaces it
      // meanwhile.
      job = message_;
      if (!job.serial) job.serial = serial_;
      // Cleared before the delivery, so a submit() that arrives during it sets the flag again and
      // is not lost.
      state_.fresh = false;
      state_.last_attempt = Clock::now();
      busy_ = true;
    }
    Interrupt interrupt{wake_.fd(), [this] {
                          std::lock_guard lock(mutex_);
                          return stopping_;
                        }};
    std::string error;
    bool ok = false;
    try {
      ok = deliver(job, interrupt, error);
    } catch (const std::exception& e) {
      error = e.what();
    }
    std::optional<std::string> line;
    {
      std::lock_guard lock(mutex_);
      if (stopping_) return;
      state_.failed = !ok;
      // A failure leaves this as it was, since the device has not confirmed the new text.
      if (ok) state_.holding = !job.text.empty();
      // A cleared device keeps no link of ours.
      if (ok && job.text.empty() && message_.text.empty()) message_.serial.reset();
      status_ = DeliveryStatus{true, ok, ok ? std::string() : error, std::chrono::system_clock::now()};
      // Only a change is reported: success, failure, failure, success gives two lines.
      if (!ok && !failing_) line = "LED delivery failed: " + error;
      if (ok && failing_) line = "LED delivery works again";
      failing_ = !ok;
    }
    // Called without the lock, so a slow console does not block submit() or status().
    if (line) console_(*line);
  }
}

std::string DeviceWorker::cut(std::string_view text, size_t limit, const char* unit) {
  std::string_view kept = cut_utf8(text, limit);
  if (kept.size() < text.size() && !cut_reported_) {
    cut_reported_ = true;
    console_("LED text is longer than the display keeps: cut to " + std::to_string(limit) + " " + unit);
  }
  return std::string(kept);
}

bool DeviceWorker::post(const std::string& url, const std::string& body, const Interrupt& interrupt,
                        std::string& error) {
  // If this throws, http_ stays empty, run() records the error and the next attempt tries again.
  if (!http_) http_ = make_http_poster();
  HttpPoster::Reply reply;
  reply.limit = kWledInfoLimit;
  switch (http_->request(false, url, body, reply, interrupt)) {
    case HttpPoster::Outcome::interrupted: error = "interrupted"; return false;
    case HttpPoster::Outcome::failed: error = "no usable reply from " + url; return false;
    case HttpPoster::Outcome::replied: break;
  }
  if (reply.status < 200 || reply.status > 299) {
    error = "HTTP status " + std::to_string(reply.status) + " from " + url;
    return false;
  }
  return true;
}

bool DeviceWorker::deliver(const DeviceMessage& m, const Interrupt& interrupt, std::string& error) {
  const LedConfig& c = m.config;
  switch (m.protocol) {
    case Protocol::line: return true;
    case Protocol::wled: {
      auto state_url = device_url(c.ip, c.port, kWledStatePath);
      auto info_url = device_url(c.ip, c.port, kWledInfoPath);
      if (!state_url || !info_url) return error = "the address " + where(c) + " cannot be used", false;
      // What was learnt holds for one address and port; a change of either makes the next text
      // fetch it again.
      if (wled_ && wled_where_ != where(c)) wled_.reset();
      // Clearing comes before the lookup, so a device that was never asked gets its clearing body
      // without an extra GET.
      if (m.text.empty())
        return post(*state_url, wled_clear_body(wled_ ? wled_->previous_effect : std::nullopt), interrupt, error);
      if (!wled_) {
        // Once per device: its effect list, the first segment's effect (to
        // set back when output goes off) and its chip (the name's limit).
        if (!http_) http_ = make_http_poster();
        HttpPoster::Reply reply;
        reply.limit = kWledInfoLimit;
        const auto outcome = http_->request(true, *info_url, "", reply, interrupt);
        if (outcome != HttpPoster::Outcome::replied || reply.status < 200 || reply.status > 299) {
          error = outcome == HttpPoster::Outcome::replied
                      ? "HTTP status " + std::to_string(reply.status) + " from " + *info_url
                      : "no usable reply from " + *info_url;
          return false;
        }
        // Stored only after a 2xx reply, so a failed lookup is repeated at the next attempt.
        wled_ = wled_device(reply.body);
        wled_where_ = where(c);
      }
      return post(*state_url, wled_state_body(cut(m.text, wled_->name_limit, "bytes"), m.color, wled_->effect),
                  interrupt, error);
    }
    case Protocol::awtrix: {
      auto url = device_url(c.ip, c.port, kAwtrixAppPath);
      if (!url) return error = "the address " + where(c) + " cannot be used", false;
      return post(*url, awtrix_body(m.text, m.color), interrupt, error);
    }
    case Protocol::alpha: {
      // An empty text is sent as one space. Other text is converted first, so the limit counts the
      // converted characters.
      std::string sign_text = m.text.empty() ? " " : cut(alpha_text(m.text), kAlphaMaxChars, "characters");
      const std::string frame = alpha_frame(sign_text);
      if (c.kind == Kind::serial) {
        if (!m.serial) return error = "the serial port is not open", false;
        if (!m.serial->write_all(frame, interrupt)) return error = "the serial write failed", false;
        if (m.text.empty()) {
          // The clearing message comes just before the link closes, and a
          // close discards what the driver and the line still hold: give the
          // line the time it needs to carry it (10 bits a byte at 9600 baud),
          // and longer while the driver says it still holds bytes.
          const Deadline carried = Clock::now() + std::chrono::milliseconds(100 + frame.size() * 10 * 1000 / 9600);
          // Bounds the wait when the driver never reports an empty queue. A 96-byte frame gives
          // 100 + 100 = 200 ms for carried and 2200 ms for this limit.
          const Deadline limit = carried + std::chrono::seconds(2);
          while (!interrupt.requested() && Clock::now() < limit && (Clock::now() < carried || m.serial->queued() > 0))
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
      }
      if (!send_tcp_bytes(c.ip, c.port, frame, interrupt)) return error = "interrupted", false;
      return true;
    }
  }
  return true;
}

}  // namespace orv::led
