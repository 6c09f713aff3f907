#include "led/led_output.hpp"

#include "led/led_link.hpp"
#include "led/setup_rules.hpp"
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
                     const tk::BoolVar& led_enabled_var, Preferences& prefs, std::function<void()> prefs_changed)
    : list_serial_ports(&led::list_serial_ports),
      tk_(tk),
      questions_(questions),
      s_(settings),
      look_(look),
      enabled_var_(led_enabled_var),
      prefs_(prefs),
      prefs_changed_(std::move(prefs_changed)),
      dialogs_(tk) {}

// The members' order closes the setup dialogs still open, then the link.
LedOutput::~LedOutput() = default;

void LedOutput::connect_led_display() {
  if (!s_.led_enabled || s_.led_type == led::Kind::none) return;
  try {
    // The test's line comes from the link's thread; console_line may be
    // called from any thread, and the link never reports after it is gone.
    const led::Protocol wanted = prefs_.led_protocol;
    if (!led::protocol_fits(s_.led_type.known(), wanted))
      console_line(led::protocol_mismatch_line(s_.led_type.text(), wanted));
    link().connect(
        config(), [](const std::string& line) { console_line(line); }, protocol());
  } catch (const std::exception& e) {
    console_line(std::string("LED connection error: ") + e.what());
  }
}

void LedOutput::disconnect_led_display() {
  if (link_) link_->disconnect(last_device_, pace());
  last_device_.reset();
  s_.led_enabled = false;
}

void LedOutput::send_to_led(const std::string& text) {
  if (!s_.led_enabled) return;
  try {
    const led::Protocol p = protocol();
    if (p == led::Protocol::line) {
      if (!text.empty()) link().send(text, config());
      return;
    }
    // Compared in place first: an unchanged tick costs no copy of the text.
    const led::LedConfig& c = config();
    const led::Rgb rgb = text_rgb();
    const led::Pace now_pace = pace();
    if (last_device_ && now_pace != last_pace_) link().set_device_pace(now_pace);
    last_pace_ = now_pace;
    if (last_device_ && last_device_->protocol == p && last_device_->text == text && last_device_->color == rgb &&
        last_device_->config.kind == c.kind && last_device_->config.ip == c.ip && last_device_->config.port == c.port &&
        last_device_->config.serial_port == c.serial_port)
      return;
    led::DeviceMessage m{p, c, text, rgb, nullptr};
    last_device_ = m;
    link().send_device(std::move(m), now_pace);
  } catch (const std::exception&) {
    // A link that cannot start delivers nothing, like any failed delivery.
  }
}

led::Protocol LedOutput::protocol() const { return led::protocol_for(s_.led_type.known(), prefs_.led_protocol); }

led::Pace LedOutput::pace() const { return led::Pace{led::gap_for(prefs_.led_max_per_second), resend_period}; }

led::Rgb LedOutput::text_rgb() {
  // Resolved on this thread, since a colour name needs the toolkit; once per
  // colour string.
  if (rgb_of_ != look_.text_color || rgb_of_.empty()) {
    rgb_of_ = look_.text_color;
    text_rgb_ = led::Rgb{0, 0, 0};
    try {
      auto v = tk_.call({"winfo", "rgb", ".", look_.text_color}).elements();
      if (v.size() == 3) text_rgb_ = led::Rgb{v[0].as_int() >> 8, v[1].as_int() >> 8, v[2].as_int() >> 8};
    } catch (const std::exception&) {
      // A colour that cannot be resolved counts as black.
    }
  }
  return text_rgb_;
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
