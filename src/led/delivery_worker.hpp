#pragma once
// Delivers texts to the LED display on a thread of its own, so that the scroll
// tick never waits for a display: submit() only stores the text and returns.
//
// At most one text waits. A newer submission replaces it, so a display slower
// than the tick gets the newest text each time it is free, never a backlog;
// a display faster than the tick gets every text.
//
// Each delivery follows route_for(): the serial message on the open serial
// link; or the HTTP message with the raw line once as fallback; or the raw
// line alone. Every failure is silent and changes nothing; the next
// submission tries again. Nothing here prints.
//
// Threads: submit, set_serial, cancel, stop and the destructor are called from
// one thread (the UI thread) and never wait for a display.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "led/config.hpp"
#include "led/serial_port.hpp"
#include "led/wait.hpp"
#include "led/wire.hpp"

namespace orv::led {

class HttpPoster;

class DeliveryWorker {
 public:
  DeliveryWorker();   // starts the thread; throws orv::Error or std::system_error
  ~DeliveryWorker();  // stop()
  DeliveryWorker(const DeliveryWorker&) = delete;
  DeliveryWorker& operator=(const DeliveryWorker&) = delete;

  // Hands over one delivery of `text` to `config` and returns at once. It
  // replaces a text still waiting; a text that goes nowhere (empty, kind
  // "none", no address) is dropped here and leaves the waiting one alone.
  // Reads REQUESTS_AVAILABLE now, on the caller's thread.
  void submit(std::string_view text, const LedConfig& config);

  // The serial link that "serial" deliveries write to; nullptr for none. The
  // worker keeps a reference only while it writes; a write in progress on the
  // old link is abandoned, so the old port closes within moments (at once when
  // no write runs).
  void set_serial(std::shared_ptr<SerialPort> port);

  // Drops the waiting text and abandons the delivery in progress: its
  // remaining bytes are not sent and no fallback follows.
  void cancel();

  // Ends the thread promptly, whatever the display is doing (a hung HTTP
  // exchange, a pending connect, a stuck serial line). Idempotent. Later
  // submissions are dropped.
  void stop();

  // Waits until nothing waits and no delivery runs; false when that takes
  // longer than `timeout`. For tests and measurements.
  bool wait_idle(std::chrono::milliseconds timeout);

  // How the last delivery went (HTTP: any reply counts as delivered).
  DeliveryStatus status();

 private:
  struct Job {
    std::string text;
    LedConfig config;
    Route route = Route::none;
  };

  void run();
  void wait_for_work(std::unique_lock<std::mutex>& lock);
  bool deliver(const Job& job, SerialPort* port, const Interrupt& interrupt);
  void abandon_current();  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable work_cv_;  // a job waits, or stopping
  std::condition_variable idle_cv_;  // the worker went idle
  Job pending_;
  DeliveryStatus status_;
  bool has_pending_ = false;
  bool busy_ = false;
  // Pacing: while submissions come at a steady pace the worker wakes on its
  // own just after the next one is due, and submit() only notifies a worker
  // that has gone to sleep for good (see wait_for_work).
  bool sleeping_ = true;
  Clock::time_point last_submit_{};
  Clock::duration gap_{};  // between the last two submissions
  std::shared_ptr<SerialPort> serial_;
  // Raised together with epoch_ / stopping_, so that a blocked delivery looks
  // at them. epoch_ changes on cancel() and set_serial(); a delivery started
  // under another epoch gives up.
  Wakeup wake_;
  std::atomic<uint64_t> epoch_{0};
  std::atomic<bool> stopping_{false};
  std::unique_ptr<HttpPoster> http_;  // worker thread only; made (and its module opened) on first use
  std::thread thread_;
};

}  // namespace orv::led
