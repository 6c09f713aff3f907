#pragma once
// What the LED GUI tests share: an in-process ticker with the capability
// flags set per test, the console read back while the event loop runs, and
// the setup dialogs driven through their own widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_led.hpp"
#include "support/ticker_fixture.hpp"
#include "util/capabilities.hpp"

namespace orv::test {

// Standard output redirected to a file for the life of the object, so that
// console lines (written from any thread) can be read while they come. What
// was captured is passed on to the real output at the end, so that gtest's
// own messages are not lost.
class ConsoleCapture {
 public:
  ConsoleCapture();
  ~ConsoleCapture();
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  std::vector<std::string> lines() const;
  bool has(const std::string& line) const;
  // Lines that begin with `prefix`.
  std::vector<std::string> starting(const std::string& prefix) const;

 private:
  int saved_ = -1;
  int file_ = -1;
};

class LedTickerTest : public TickerTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A settings file whose LED fields point at a display on 127.0.0.1.
  static std::string led_settings(const std::string& type, int port, bool enabled = true,
                                  const std::string& text = "WELCOME TO KV-9");
  // Processes events until `console` has `line`.
  bool pump_for_line(const ConsoleCapture& console, const std::string& line, int timeout_ms = 4000);
  // Processes events while reading what reaches the pty, until `pred` holds
  // for all of it; returns it.
  std::string pump_reading(Pty& pty, const std::function<bool(const std::string&)>& pred, int timeout_ms = 3000);

  // The open setup dialog of that title (exactly one).
  std::string dialog(const std::string& title);
  // Presses the dialog's Save button.
  void save(const std::string& window);
  // Opens the network (or Android) dialog, types `ip` and `port`, saves.
  std::string save_address_dialog(bool android, const std::string& ip, const std::string& port);

 private:
  Capabilities saved_caps_;
};

}  // namespace orv::test
