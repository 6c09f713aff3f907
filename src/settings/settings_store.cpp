// Loading the settings at start, saving them at Escape, and applying the
// loaded effects once the window stands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "settings/atomic_file.hpp"
#include "settings/settings_codec.hpp"
#include "ticker/text_ticker.hpp"
#include "util/console.hpp"
#include "util/error.hpp"

namespace orv {
namespace {

constexpr int kLedConnectDelayMs = 3000;

std::string read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw_errno("cannot read " + path.string(), EISDIR);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw_errno("cannot open " + path.string(), errno);
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw_errno("cannot read " + path.string(), errno);
  return out.str();
}

}  // namespace

void TextTicker::load_settings() {
  std::error_code ec;
  if (!std::filesystem::exists(SETTINGS_FILE, ec)) return;
  std::string text = read_whole_file(SETTINGS_FILE);
  std::vector<std::string> ignored;
  settings::decode(text, *this, ignored);
  for (const auto& line : ignored) console_line(line);

  // A followed text file resumes its watch; its text is not read now.
  if (loaded_text_file_path && !loaded_text_file_path->empty() &&
      std::filesystem::exists(*loaded_text_file_path, ec)) {
    auto mtime = std::filesystem::last_write_time(*loaded_text_file_path, ec);
    if (ec) {
      loaded_text_file_path.reset();
      text_source.auto_reload_active = false;
    } else {
      text_source.last_file_mtime = mtime;
      text_source.auto_reload_active = true;
      text_source.resume_at_start(TextSource::kResumeDelayMs);
    }
  }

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
  tk.try_call({"wm", "attributes", root, "-alpha", transparency_enabled ? transparency_level : 1.0});
  set_check_var(logo_anim_var, logo_animation_enabled);
  set_check_var(canvas_border_var, canvas_border_enabled);
  toggle_canvas_border();
  effects.apply_visual_effects();
  if (logo_animation_enabled && logo_ctl.logo_id && logo_ctl.logo_original_image) {
    logo_ctl.start_current_animation();
  }
}

}  // namespace orv
