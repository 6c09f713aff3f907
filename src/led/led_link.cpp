/*
 * Routes LED output to one of two workers and tests network displays. An opened serial port goes
 * to the device worker for Alpha and to the delivery worker otherwise, and the other worker's link
 * is dropped. For a network display connecting only starts a test on a thread of its own.
 * connect(), disconnect() and the destructor each end the previous test first, so no two run at
 * once.
 */
#include "led/led_link.hpp"

#include <atomic>
#include <thread>

#include "led/net.hpp"
#include "led/serial_port.hpp"
#include "util/capabilities.hpp"
#include "util/console.hpp"

namespace orv::led {

// One connection test on its own thread. Abandoning it wakes every wait of
// the test at once, so joining takes no time worth the name.
struct LedLink::Probe {
  std::atomic<bool> abandoned{false};
  Wakeup wake;
  std::thread thread;
};

LedLink::LedLink() : device_([](const std::string& line) { console_line(line); }) {}

LedLink::~LedLink() {
  end_probe();
  // Has to come before stop(), which abandons a waiting message; a display that does not answer
  // delays the exit by no more than this time.
  device_.finish(kClearGrace);
  device_.stop();
  worker_.stop();
}

void LedLink::connect(const LedConfig& config, ConsoleFn console, Protocol protocol) {
  end_probe();
  try {
    if (config.kind == Kind::serial) {
      if (!capabilities().SERIAL_AVAILABLE || config.serial_port.empty()) return;
      const bool alpha = protocol == Protocol::alpha;
      std::shared_ptr<SerialPort> port;
      try {
        port = std::make_shared<SerialPort>(config.serial_port,
                                            alpha ? LineFormat::seven_even_one : LineFormat::eight_none_one);
      } catch (const std::exception& e) {
        console(std::string("Failed to connect serial LED: ") + e.what());
        return;
      }
      if (alpha) {
        worker_.set_serial(nullptr);
        // Kept here too, so that disconnect() can attach the link to the clearing message.
        device_serial_ = port;
        device_.set_serial(std::move(port));
      } else {
        device_serial_.reset();
        device_.set_serial(nullptr);
        worker_.set_serial(std::move(port));
      }
      console("Connected to serial LED: " + config.serial_port);
    } else if (is_network_kind(config.kind) && !config.ip.empty()) {
      start_probe(config, std::move(console));
    }
  } catch (const std::exception& e) {
    console(std::string("LED connection error: ") + e.what());
  }
}

void LedLink::disconnect(const std::optional<DeviceMessage>& device, Pace pace) {
  end_probe();
  worker_.cancel();
  worker_.set_serial(nullptr);
  if (device) {
    DeviceMessage clear = *device;
    clear.text.clear();
    // The message carries its own link, because set_serial(nullptr) below takes the worker's away.
    // The port then closes when its last holder lets go.
    if (clear.config.kind == Kind::serial) clear.serial = device_serial_;
    device_.submit(std::move(clear), pace);
  }
  device_serial_.reset();
  device_.set_serial(nullptr);
}

void LedLink::send_device(DeviceMessage message, Pace pace) { device_.submit(std::move(message), pace); }

void LedLink::start_probe(const LedConfig& config, ConsoleFn console) {
  auto probe = std::make_unique<Probe>();
  // The thread uses this plain pointer; it stays valid because end_probe() joins the thread before
  // it frees the probe.
  Probe* p = probe.get();
  p->thread = std::thread([p, config, console = std::move(console)] {
    Interrupt interrupt{p->wake.fd(), [p] { return p->abandoned.load(); }};
    std::optional<std::string> line;
    try {
      line = probe_display(config, kProbeTimeout, interrupt);
    } catch (const std::exception& e) {
      line = std::string("LED connection error: ") + e.what();
    }
    if (line && !p->abandoned) console(*line);
  });
  probe_ = std::move(probe);
}

void LedLink::end_probe() noexcept {
  if (!probe_) return;
  // Set before the wake-up, so that a wait woken by it finds the test abandoned.
  probe_->abandoned = true;
  probe_->wake.raise();
  if (probe_->thread.joinable()) probe_->thread.join();
  probe_.reset();
}

}  // namespace orv::led
