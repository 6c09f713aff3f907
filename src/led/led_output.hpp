#pragma once
// The ticker's side of the LED output: connecting, delivering the text, and
// the setup dialogs and status box of the "Smart LED Display" cascade.
//
// Nothing here waits for a display. send_to_led hands the text to the link's
// delivery worker and returns at once (the newest text wins); the connection
// test of a network display runs on a thread of the link and prints its one
// console line from there (console_line is thread-safe). The link is made on
// first use and goes with this component: its destructor abandons a test
// still running (no line after that) and stops the worker promptly, whatever
// the display does.
//
// A device protocol (preferences.json's led_protocol, where it fits the kind)
// gets a message only when the text or its colour changed; the colour is
// resolved to RGB here, on the UI thread, since a colour name needs the
// toolkit. Switching output off clears the device.
//
// It writes the LED settings and the LED preferences, reads the text colour,
// builds its dialogs with the interpreter, shows boxes through `questions`,
// and reads and ticks the menu's "Enable LED Display" check variable. UI
// thread only.
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/dialog_commands.hpp"
#include "dialogs/questions.hpp"
#include "led/config.hpp"
#include "led/device_worker.hpp"
#include "led/serial_port.hpp"
#include "settings/preferences_table.hpp"
#include "settings/settings_table.hpp"
#include "tk/interp.hpp"
#include "tk/timer.hpp"
#include "tk/variable.hpp"

namespace orv {

namespace led {
class LedLink;
}

class LedOutput {
 public:
  // `prefs` holds led_protocol and led_max_per_second; `prefs_changed` is
  // called after a setup dialog changed them (the file is written then).
  LedOutput(tk::Interp& tk, Questions& questions, LedSettings& settings, const StripSettings& look,
            const tk::BoolVar& led_enabled_var, Preferences& prefs, std::function<void()> prefs_changed);
  ~LedOutput();  // closes open setup dialogs, then the link
  LedOutput(const LedOutput&) = delete;
  LedOutput& operator=(const LedOutput&) = delete;

  // Output off or kind "none": nothing. Otherwise opens the serial link or
  // starts the connection test; failures are console lines, never thrown.
  void connect_led_display();
  // Closes the serial link, drops what waits for delivery, output off. The
  // menu's check variable is left alone.
  void disconnect_led_display();
  // Hands `text` to the delivery worker while output is on. The line formats:
  // every call, an empty text sends nothing. A device protocol: only a text
  // or colour that differs from the last one handed over (an empty text
  // clears the device); the worker paces it. Returns at once.
  void send_to_led(const std::string& text);
  // The connection a saved configuration asks for, delay_ms after start.
  void connect_at_start(int delay_ms);

  // The cascade's operations (led_dialogs.cpp).
  void toggle_led_display();
  void setup_serial_led();
  void setup_network_led();
  void setup_android_led();
  void show_led_settings();

  // The ports the serial dialog offers. The system's list by default; tests
  // put their own here, since a machine's ports cannot be chosen.
  std::function<std::vector<led::SerialPortInfo>()> list_serial_ports;

  // For tests and measurements: waits until no delivery waits or runs.
  bool wait_idle(std::chrono::milliseconds timeout);

  // How long a device protocol's unchanged text waits before it is sent
  // again. A minute; tests shorten it.
  std::chrono::steady_clock::duration resend_period = std::chrono::seconds(60);

  // The protocol in use for the configured kind (led_protocol where it fits).
  led::Protocol protocol() const;

 private:
  const led::LedConfig& config();  // the ticker's LED fields and text colour, now
  led::Rgb text_rgb();             // text_color resolved by the toolkit (black when it cannot be)
  led::Pace pace() const;
  led::LedLink& link();  // made on first use; throws when it cannot start
  void open_address_dialog(bool android);
  void add_protocol_choice(const std::string& window, bool serial);
  void save_protocol(const std::string& window);
  void save_address(const std::string& window, bool android);
  void save_serial(const std::string& window);
  // The "Success" box with `text`, then closes the dialog and connects.
  void finish_save(const std::string& window, const std::string& text);

  tk::Interp& tk_;
  Questions& questions_;
  LedSettings& s_;
  const StripSettings& look_;  // text_color
  const tk::BoolVar& enabled_var_;
  Preferences& prefs_;
  std::function<void()> prefs_changed_;
  tk::Timer start_timer_;
  led::LedConfig config_;
  std::string rgb_of_;  // the colour string text_rgb_ was resolved from
  led::Rgb text_rgb_;
  std::optional<led::DeviceMessage> last_device_;  // the last message handed to the device worker
  led::Pace last_pace_{};                          // and its pace
  std::unique_ptr<led::LedLink> link_;
  // Declared after the link, so that open setup dialogs close before it goes.
  DialogCommands dialogs_;
};

}  // namespace orv
