// The text file source: choosing a file, and the once-a-minute watch that
// re-reads it when its modification time changes.
#include "ticker/text_source.hpp"

#include "ticker/text_file.hpp"
#include "util/console.hpp"
#include "util/path_text.hpp"

namespace orv {
namespace {

bool has_path(const OptString& path) { return path && !path->empty(); }

}  // namespace

void TextSource::load_text_file() {
  std::optional<std::string> chosen = questions_.open_file({FileType{"Text files", {"*.txt"}}});
  if (!chosen || chosen->empty()) return;
  try {
    // Read first: a file that cannot be read or decoded changes nothing.
    const std::filesystem::path file = path_from_utf8(*chosen);
    std::string text = text_file::read_text_file(file, text_file::Decoding::Strict);
    s_.loaded_text_file_path = *chosen;
    std::error_code ec;
    auto mtime = std::filesystem::last_write_time(file, ec);
    last_file_mtime_ = ec ? std::nullopt : std::optional(mtime);
    // A running watch is left alone: its next beat checks the new path.
    if (!auto_reload_active_) {
      auto_reload_active_ = true;
      schedule_auto_reload();
    }
    show_text_(std::move(text));
  } catch (const std::exception& e) {
    questions_.message(MessageKind::Error, "Error", std::string("Failed to load text file: ") + e.what());
  }
}

void TextSource::schedule_auto_reload() {
  if (!auto_reload_active_ || !has_path(s_.loaded_text_file_path)) return;  // the chain ends here
  check_and_reload_file();
  // One handle: arming it replaces a beat that may still be pending, and a
  // watch that has stopped leaves none behind.
  if (auto_reload_active_)
    beat_.start(kCheckPeriodMs, [this] { schedule_auto_reload(); });
  else
    beat_.cancel();
}

void TextSource::check_and_reload_file() {
  if (!has_path(s_.loaded_text_file_path)) return;
  const std::filesystem::path path = path_from_utf8(*s_.loaded_text_file_path);
  try {
    const text_file::Probe found = text_file::probe(path, last_file_mtime_);
    if (found.state == text_file::Probe::State::Missing) {
      // Gone (or unreachable), as a rotated log is for a moment: text, path
      // and watch stay, and the file that comes back is read at the first
      // check that finds it, whatever its modification time.
      last_file_mtime_.reset();
      return;
    }
    if (found.state == text_file::Probe::State::Unchanged) return;

    std::string text;
    try {
      text = text_file::read_text_file(path, text_file::Decoding::Lenient);
    } catch (const text_file::ReadError&) {
      return;  // locked or refused right now; the recorded time is kept, so the next check tries again
    }
    try {
      last_file_mtime_ = found.mtime;
      show_text_(std::move(text));
    } catch (const std::exception& e) {
      console_line(std::string("Auto-reload error (silent): ") + e.what());
    }
  } catch (const std::exception& e) {
    console_line(std::string("Auto-reload check error (silent): ") + e.what());
  }
}

void TextSource::resume_at_start() {
  const auto& path = s_.loaded_text_file_path;
  if (!has_path(path)) return;
  const std::filesystem::path file = path_from_utf8(*path);
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    auto mtime = std::filesystem::last_write_time(file, ec);
    if (ec) {
      s_.loaded_text_file_path.reset();
      auto_reload_active_ = false;
      return;
    }
    last_file_mtime_ = mtime;
  } else {
    last_file_mtime_.reset();  // a file that appears is read at the first check that finds it
  }
  auto_reload_active_ = true;
  beat_.start(kResumeDelayMs, [this] { schedule_auto_reload(); });
}

}  // namespace orv
