#pragma once
// The text file source: the ticker text read from a file the user chose, and
// the watch that re-reads it whenever its modification time changes.
//
// UI thread only. A chosen file that cannot be loaded shows the "Error" box;
// a check that fails writes one console line, and the watch goes on.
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

  // Modification time recorded at the last read, at full resolution; empty:
  // the next check reads the file.
  std::optional<std::filesystem::file_time_type> last_file_mtime;
  bool auto_reload_active = false;  // the watch runs

  // Asks for a "*.txt" file, reads it strictly as UTF-8 into text_content,
  // records its path and time, starts the watch when it is not running.
  void load_text_file();
  // One beat: a check now, and the next beat in kCheckPeriodMs while the watch
  // runs and a path is recorded. One timer handle: at most one beat pending.
  void schedule_auto_reload();
  // Reloads the file (dropping undecodable bytes) when its modification time
  // differs from the recorded one; stops the watch when the file is gone.
  void check_and_reload_file();
  // A followed file restored from the settings: records its modification time
  // and arms the first beat in kResumeDelayMs (its text is not read now). A
  // file that is gone leaves the path as it is and starts nothing; one whose
  // time cannot be read is forgotten.
  void resume_at_start();

  bool beat_pending() const noexcept { return beat_.pending(); }

 private:
  TextTicker& t_;
  tk::Timer beat_;  // at most one beat pending
};

}  // namespace orv
