#pragma once
// The menu's side of the content queue: adding an item of each kind with the
// program's own questions (text prompt, file dialog, colour chooser), the
// dark "Content Queue" dialog that lists the items and removes or moves one,
// and clearing. Every change goes to the queue file at once.
//
// UI thread only. Failures show in a message box; nothing throws out.
#include <string>

#include "content/content_queue.hpp"
#include "dialogs/dialog_commands.hpp"

namespace orv::content {

// "marker: BREAKING", "image: map.jpg (1200 x 800)", ...
std::string describe(const ContentItem& item);

class QueueDialogs {
 public:
  QueueDialogs(ContentStrip& strip, ContentQueue& queue) : s_(strip), q_(queue), commands_(strip.tk) {}

  void add_text_with_icon();
  void add_image();
  void add_report();
  void add_marker();
  // Opens the list (after reading a changed queue file); returns its window.
  std::string show_queue();
  void clear_queue();

  // The list's path in the open dialog, for tests ("" when none is open).
  const std::string& list_path() const { return list_; }

 private:
  void refresh_list();
  std::optional<std::string> ask_icon();

  ContentStrip& s_;
  ContentQueue& q_;
  DialogCommands commands_;
  std::string window_;
  std::string list_;
};

}  // namespace orv::content
