#pragma once
// What the LED link tests share: capability flags set per test, configs for
// each kind of display, and a console that collects the link's lines.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "led/led_link.hpp"
#include "support/fake_led.hpp"
#include "util/capabilities.hpp"

namespace orv::led {

// Lines handed to the console callback, from whichever thread.
class Console {
 public:
  LedLink::ConsoleFn fn() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  bool wait_for(size_t n, std::chrono::milliseconds timeout) const {
    return test::wait_until([&] { return lines().size() >= n; }, timeout);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

class LedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = capabilities();
    capabilities().SERIAL_AVAILABLE = true;
    capabilities().REQUESTS_AVAILABLE = true;
  }
  void TearDown() override { capabilities() = saved_; }

  static LedConfig network(long long port, std::string ip = "127.0.0.1", std::string color = "white") {
    LedConfig c;
    c.kind = Kind::network;
    c.ip = std::move(ip);
    c.port = port;
    c.color = std::move(color);
    return c;
  }
  static LedConfig serial(std::string device) {
    LedConfig c;
    c.kind = Kind::serial;
    c.serial_port = std::move(device);
    return c;
  }
  // One delivery, waited for: deliveries submitted back to back would
  // replace one another.
  static void deliver(LedLink& link, std::string_view text, const LedConfig& config) {
    link.send(text, config);
    ASSERT_TRUE(link.wait_idle(std::chrono::seconds(10))) << "delivery did not finish";
  }

 private:
  Capabilities saved_;
};

}  // namespace orv::led
