#pragma once
// The text file source: the ticker text read from a file the user chose, and
// the watch that re-reads it whenever its modification time changes.
#include <filesystem>
#include <optional>

#include "tk/timer.hpp"

namespace orv {

class TextTicker;

class TextSource {
 public:
  static constexpr int kCheckPeriodMs = 60000;  // one check a minute
  static constexpr int kResumeDelayMs = 2000;   // first check after a restart

  explicit TextSource(TextTicker& t) : t_(t) {}

  // Modification time recorded at the last read, at full resolution.
  std::optional<std::filesystem::file_time_type> last_file_mtime;
  bool auto_reload_active = false;

  void load_text_file();
  void schedule_auto_reload();
  void check_and_reload_file();
  // Arms the first beat of a watch restored from the settings.
  void resume_at_start(int delay_ms);

 private:
  TextTicker& t_;
  tk::Timer beat_;  // at most one beat pending
};

}  // namespace orv
