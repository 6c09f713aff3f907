#pragma once
// The text file source: the ticker text read from a file the user chose, and
// the watch that re-reads it whenever its modification time changes. The watch
// follows the path, not one file: a file that is deleted and created again
// (a rotated log) is read again at the first check that finds it.
//
// It asks for the file through `questions`, keeps the followed file's path
// in its settings, and hands every text it reads to `show_text`, which puts
// it on the strip (text_content and the layout that follows).
//
// UI thread only. A chosen file that cannot be loaded shows the "Error" box;
// a check that fails writes one console line, and the watch goes on.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "dialogs/questions.hpp"
#include "settings/settings_table.hpp"
#include "tk/timer.hpp"

namespace orv {

class TextSource {
 public:
  static constexpr int kCheckPeriodMs = 60000;  // one check a minute
  static constexpr int kResumeDelayMs = 2000;   // first check after a restart

  // Shows a text that was read; may throw what laying out the strip throws.
  using ShowText = std::function<void(std::string text)>;

  TextSource(Questions& questions, TextFileSettings& settings, ShowText show_text)
      : questions_(questions), s_(settings), show_text_(std::move(show_text)) {}

  // Asks for a "*.txt" file, reads it strictly as UTF-8 into text_content,
  // records its path and time, starts the watch when it is not running.
  void load_text_file();
  // One beat: a check now, and the next beat in kCheckPeriodMs while the watch
  // runs and a path is recorded. One timer handle: at most one beat pending.
  void schedule_auto_reload();
  // Reloads the file (dropping undecodable bytes) when its modification time
  // differs from the recorded one. A file that is gone keeps its text on the
  // strip and its watch; the recorded time is forgotten, so the next file at
  // the path is read whatever its time.
  void check_and_reload_file();
  // A followed file restored from the settings: records its modification time
  // and arms the first beat in kResumeDelayMs (its text is not read now, so a
  // change made while the program was closed shows at the file's next change).
  // A file that is gone is followed too, with no time recorded: it is read
  // once it appears. One whose time cannot be read is forgotten.
  void resume_at_start();

  // Modification time recorded at the last read, at full resolution; empty:
  // the next check reads the file.
  const std::optional<std::filesystem::file_time_type>& last_file_mtime() const { return last_file_mtime_; }
  bool auto_reload_active() const noexcept { return auto_reload_active_; }  // the watch runs
  bool beat_pending() const noexcept { return beat_.pending(); }

 private:
  Questions& questions_;
  TextFileSettings& s_;
  ShowText show_text_;
  std::optional<std::filesystem::file_time_type> last_file_mtime_;
  bool auto_reload_active_ = false;
  tk::Timer beat_;  // at most one beat pending
};

}  // namespace orv
