#include "led/led_output.hpp"

#include "ticker/text_ticker.hpp"

namespace orv {

void LedOutput::connect_led_display() {}

void LedOutput::disconnect_led_display() { t_.led_enabled = false; }

void LedOutput::send_to_led(const std::string&) {}

void LedOutput::connect_at_start(int delay_ms) {
  start_timer_.start(delay_ms, [this] { connect_led_display(); });
}

void LedOutput::toggle_led_display() {}
void LedOutput::setup_serial_led() {}
void LedOutput::setup_network_led() {}
void LedOutput::setup_android_led() {}
void LedOutput::show_led_settings() {}

}  // namespace orv
