// Loading the settings at start, saving them at Escape, and applying the
// loaded effects once the window stands.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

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

// Writes the file as a whole: a temporary file beside it, flushed to disk,
// then renamed over the old one. A crash, a kill or a full disk leaves either
// the old file or the new one, never a mix.
void replace_file(const std::filesystem::path& path, const std::string& content) {
  std::string tmpl = path.string() + ".tmp-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) throw_errno("cannot write " + path.string(), errno);
  std::string tmp(name.data());
  auto fail = [&](const std::string& what) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw_errno(what, err);
  };
  struct stat old {};
  mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  if (fchmod(fd, mode) != 0) fail("cannot write " + path.string());
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write " + path.string());
    done += static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) fail("cannot write " + path.string());
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw_errno("cannot write " + path.string(), err);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw_errno("cannot replace " + path.string(), err);
  }
  // Make the rename itself durable.
  int dir = ::open(path.parent_path().empty() ? "." : path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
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
    replace_file(SETTINGS_FILE, settings::encode(*this));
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
