#pragma once
// The LED link as the ticker uses it: connect_led_display,
// disconnect_led_display and send_to_led's work, called on the UI thread. The
// caller keeps the LED fields (and led_enabled: it calls send() and connect()
// only while output is on) and passes them in a LedConfig each time.
//
// Nothing here waits for a display: the line formats are delivered by a
// DeliveryWorker, the device protocols (WLED, AWTRIX 3, Alpha) by a
// DeviceWorker, the connection test runs on a short-lived thread. The test's
// console lines come back through the callback given to connect(), possibly
// from that thread, so the callback must be safe to call from any thread and
// must not wait for the UI thread (the ticker's writes the line straight to
// the console); the device worker writes its own lines to the console.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "led/config.hpp"
#include "led/delivery_worker.hpp"
#include "led/device_worker.hpp"

namespace orv::led {

inline constexpr std::chrono::milliseconds kClearGrace{1500};

class LedLink {
 public:
  using ConsoleFn = std::function<void(const std::string& line)>;

  LedLink();  // starts the delivery worker; throws orv::Error or std::system_error
  // Abandons a running test, gives a device's clearing message that waits a
  // short while (kClearGrace) to go out, stops the workers, closes the
  // serial links.
  ~LedLink();
  LedLink(const LedLink&) = delete;
  LedLink& operator=(const LedLink&) = delete;

  // Connects to the display that `config` names:
  // - "serial" (with SERIAL_AVAILABLE and a port name): opens the port. On
  //   success the new link replaces the open one (which closes) and the line is
  //   "Connected to serial LED: {port}"; on failure "Failed to connect serial
  //   LED: {error}" and the open link stays in use. Reported before connect()
  //   returns, on the calling thread.
  // - "network" / "android" with an address: starts the connection test (see
  //   probe_display) and returns; its one line comes later, from the test's
  //   thread, within kProbeTimeout. The outcome changes nothing.
  // - anything else: nothing.
  // Any other failure reports "LED connection error: {error}". A newer
  // connect(), disconnect() or the destructor abandons a test still running;
  // its line is never reported.
  // With `protocol` alpha, a serial port is opened in the signs' 7E1 format
  // and written by the device worker.
  void connect(const LedConfig& config, ConsoleFn console, Protocol protocol = Protocol::line);

  // Abandons a running connection test (after this returns, no line of an
  // earlier connect() is reported), drops the waiting text, abandons the
  // delivery in progress, and closes the serial link. Never fails.
  // A device protocol's message is cleared first (`device`: the last message
  // sent with send_device, if any): the worker sends the clearing message at
  // its pace, on the serial link it had.
  void disconnect(const std::optional<DeviceMessage>& device = std::nullopt, Pace pace = {});

  // Hands `text` to the delivery worker for `config`; returns at once.
  void send(std::string_view text, const LedConfig& config) { worker_.submit(text, config); }

  // Hands the newest message of a device protocol to the device worker (with
  // the serial link opened for it, on a serial display); returns at once.
  void send_device(DeviceMessage message, Pace pace);
  void set_device_pace(Pace pace) { device_.set_pace(pace); }

  // The last delivery of the line formats, or of the device protocols.
  DeliveryStatus status(bool device) { return device ? device_.status() : worker_.status(); }

  // For tests and measurements: see DeliveryWorker::wait_idle.
  bool wait_idle(std::chrono::milliseconds timeout) { return worker_.wait_idle(timeout); }

 private:
  struct Probe;
  void start_probe(const LedConfig& config, ConsoleFn console);
  void end_probe() noexcept;

  DeliveryWorker worker_;
  DeviceWorker device_;
  std::shared_ptr<SerialPort> device_serial_;  // the Alpha signs' serial link
  std::unique_ptr<Probe> probe_;
};

}  // namespace orv::led
