#pragma once
// Delivers the device protocols (WLED, AWTRIX 3, Alpha sign) on a thread of
// its own. Unlike the plain line formats, a device gets a message only when
// it has not had it yet: submit() keeps the newest one, and the worker sends
// it when next_attempt() (device_pace.hpp) says, at most led_max_per_second a
// second, again after a quiet minute, and a failed one again at the same pace.
//
// One console line when the device starts failing ("LED delivery failed:
// {error}") and one when it works again ("LED delivery works again"); a text
// longer than the device keeps is cut, with one line the first time.
//
// Threads: every public call comes from one thread (the UI thread) and never
// waits for a device, but for finish().
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "led/config.hpp"
#include "led/device_pace.hpp"
#include "led/device_wire.hpp"
#include "led/serial_port.hpp"
#include "led/wait.hpp"

namespace orv::led {

class HttpPoster;

struct DeviceMessage {
  Protocol protocol = Protocol::wled;
  LedConfig config;  // kind, address and port (the colour string is not used)
  std::string text;  // empty: the device is cleared
  Rgb color;
  std::shared_ptr<SerialPort> serial;  // Alpha on a serial display: the link for this message (else the worker's)
  bool operator==(const DeviceMessage& o) const {
    return protocol == o.protocol && config.kind == o.config.kind && config.ip == o.config.ip &&
           config.port == o.config.port && config.serial_port == o.config.serial_port && text == o.text &&
           color == o.color && serial == o.serial;
  }
};

class DeviceWorker {
 public:
  using ConsoleFn = std::function<void(const std::string& line)>;

  explicit DeviceWorker(ConsoleFn console);  // starts the thread
  ~DeviceWorker();                           // stop()
  DeviceWorker(const DeviceWorker&) = delete;
  DeviceWorker& operator=(const DeviceWorker&) = delete;

  // The newest message for the device, paced by `pace`; returns at once.
  void submit(DeviceMessage message, Pace pace);
  // A new pace for what waits or is shown.
  void set_pace(Pace pace);
  // The serial link that Alpha messages on a serial display are written to;
  // nullptr for none. Such a message waits (unsent, unreported) while there
  // is none.
  void set_serial(std::shared_ptr<SerialPort> port);
  // Waits until no new message waits and none is being sent, at most
  // `timeout`; false when that did not happen. For the close and for tests.
  bool finish(std::chrono::milliseconds timeout);
  // Ends the thread promptly, abandoning a delivery in progress.
  void stop();

  DeliveryStatus status() const;

 private:
  void run();
  bool deliver(const DeviceMessage& m, const Interrupt& interrupt, std::string& error);
  bool post(const std::string& url, const std::string& body, const Interrupt& interrupt, std::string& error);
  std::string cut(std::string_view text, size_t limit, const char* unit);

  ConsoleFn console_;
  mutable std::mutex mutex_;
  std::condition_variable work_cv_;
  std::condition_variable idle_cv_;
  DeviceMessage message_;
  std::shared_ptr<SerialPort> serial_;
  bool has_message_ = false;
  bool busy_ = false;
  bool failing_ = false;
  bool stopping_ = false;
  PaceState state_;
  Pace pace_{std::chrono::milliseconds(500), std::chrono::seconds(60)};
  DeliveryStatus status_;
  Wakeup wake_;
  // Worker thread only.
  std::unique_ptr<HttpPoster> http_;
  std::optional<WledDevice> wled_;
  std::string wled_where_;  // the address wled_ was learnt from
  bool cut_reported_ = false;
  std::thread thread_;
};

}  // namespace orv::led
