#include "led/led_output.hpp"

#include "led/led_link.hpp"
#include "util/console.hpp"

namespace orv {
namespace {

void assign_or_clear(std::string& to, const OptString& from) {
  if (from)
    to = *from;
  else
    to.clear();
}

}  // namespace

LedOutput::LedOutput(tk::Interp& tk, Questions& questions, LedSettings& settings, const StripSettings& look,
                     const tk::BoolVar& led_enabled_var)
    : list_serial_ports(&led::list_serial_ports),
      tk_(tk),
      questions_(questions),
      s_(settings),
      look_(look),
      enabled_var_(led_enabled_var),
      dialogs_(tk) {}

// The members' order closes the setup dialogs still open, then the link.
LedOutput::~LedOutput() = default;

void LedOutput::connect_led_display() {
  if (!s_.led_enabled || s_.led_type == led::Kind::none) return;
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
  s_.led_enabled = false;
}

void LedOutput::send_to_led(const std::string& text) {
  if (!s_.led_enabled || text.empty()) return;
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
  config_.kind = s_.led_type.known().value_or(led::Kind::none);
  assign_or_clear(config_.serial_port, s_.led_port);
  assign_or_clear(config_.ip, s_.led_ip);
  config_.port = s_.led_port_num;
  config_.color = look_.text_color;
  return config_;
}

led::LedLink& LedOutput::link() {
  if (!link_) link_ = std::make_unique<led::LedLink>();
  return *link_;
}

}  // namespace orv
