#pragma once
// The ticker's side of the LED output: connecting, delivering the text, and
// the setup dialogs of the "Smart LED Display" cascade.
#include <string>

#include "tk/timer.hpp"

namespace orv {

class TextTicker;

class LedOutput {
 public:
  explicit LedOutput(TextTicker& t) : t_(t) {}

  void connect_led_display();
  void disconnect_led_display();
  void send_to_led(const std::string& text);
  // The connection a saved configuration asks for, delay_ms after start.
  void connect_at_start(int delay_ms);

  void toggle_led_display();
  void setup_serial_led();
  void setup_network_led();
  void setup_android_led();
  void show_led_settings();

 private:
  TextTicker& t_;
  tk::Timer start_timer_;
};

}  // namespace orv
