#include "led/led_output.hpp"

#include "led/led_link.hpp"
#include "ticker/text_ticker.hpp"
#include "util/console.hpp"

namespace orv {
namespace {

void assign_or_clear(std::string& to, const OptString& from) {
  if (from) to = *from;
  else to.clear();
}

}  // namespace

LedOutput::LedOutput(TextTicker& t) : list_serial_ports(&led::list_serial_ports), t_(t), dialogs_(t.tk) {}

// The members' order closes the setup dialogs still open, then the link.
LedOutput::~LedOutput() = default;

void LedOutput::connect_led_display() {
  if (!t_.led_enabled || t_.led_type == led::kKindNone) return;
  try {
    // The test's line comes from the link's thread; console_line may be
    // called from any thread, and the link never reports after it is gone.
    link().connect(config(), [](const std::string& line) { console_line(line); });
  } catch (const std::exception& e) {
    console_line(std::string("LED connection error: ") + e.what());
  }
}

void LedOutput::disconnect_led_display() {
  if (link_) link_->disconnect();
  t_.led_enabled = false;
}

void LedOutput::send_to_led(const std::string& text) {
  if (!t_.led_enabled || text.empty()) return;
  try {
    link().send(text, config());
  } catch (const std::exception&) {
    // A link that cannot start delivers nothing, like any failed delivery.
  }
}

void LedOutput::connect_at_start(int delay_ms) {
  start_timer_.start(delay_ms, [this] { connect_led_display(); });
}

bool LedOutput::wait_idle(std::chrono::milliseconds timeout) { return !link_ || link_->wait_idle(timeout); }

const led::LedConfig& LedOutput::config() {
  // Assigned in place, so a tick reuses the buffers of the last one.
  config_.type = t_.led_type;
  assign_or_clear(config_.serial_port, t_.led_port);
  assign_or_clear(config_.ip, t_.led_ip);
  config_.port = t_.led_port_num;
  config_.color = t_.text_color;
  return config_;
}

led::LedLink& LedOutput::link() {
  if (!link_) link_ = std::make_unique<led::LedLink>();
  return *link_;
}

}  // namespace orv
