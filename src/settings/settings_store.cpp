// Loading the settings at start, saving them at Escape, and applying the
// loaded effects once the window stands.
#include <cerrno>
#include <fstream>
#include <sstream>

#include "settings/atomic_file.hpp"
#include "settings/settings_codec.hpp"
#include "ticker/text_ticker.hpp"
#include "util/console.hpp"
#include "util/error.hpp"
#include "util/path_text.hpp"

namespace orv {
namespace {

constexpr int kLedConnectDelayMs = 3000;

std::string read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw_errno("cannot read " + utf8_of(path), EISDIR);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw_errno("cannot open " + utf8_of(path), errno);
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw_errno("cannot read " + utf8_of(path), errno);
  return out.str();
}

}  // namespace

void TextTicker::load_settings() {
  // Saves killed before their rename leave temporary files (as large as the
  // text); this is the one process that saves here, so none is in use.
  settings::remove_stale_temporaries(SETTINGS_FILE);
  std::error_code ec;
  if (!std::filesystem::exists(SETTINGS_FILE, ec)) return;
  std::string text = read_whole_file(SETTINGS_FILE);
  std::vector<std::string> ignored;
  settings::decode(text, *this, ignored);
  for (const auto& line : ignored) console_line(line);

  text_source.resume_at_start();

  if (led_enabled && led_type != "none") led.connect_at_start(kLedConnectDelayMs);
}

void TextTicker::save_settings() {
  try {
    settings::replace_file(SETTINGS_FILE, settings::encode(*this));
  } catch (const std::exception& e) {
    console_line(std::string("Error saving settings: ") + e.what());
  }
}

void TextTicker::apply_loaded_effects() {
  effects.set_alpha(effects.user_alpha());
  set_check_var(logo_anim_var, logo_animation_enabled);
  set_check_var(canvas_border_var, canvas_border_enabled);
  toggle_canvas_border();
  effects.apply_visual_effects();
  if (logo_animation_enabled && logo_ctl.logo_id && logo_ctl.logo_original_image) {
    logo_ctl.start_current_animation();
  }
}

}  // namespace orv
