#pragma once
// The menu's side of the content queue: adding an item of each kind with the
// program's own questions (text prompt, file dialog, colour chooser), the
// dark "Content Queue" dialog that lists the items and removes or moves one,
// and clearing. Every change goes to the queue file at once.
//
// UI thread only. Failures show in a message box; nothing throws out.
#include <string>
#include <utility>

#include "content/content_queue.hpp"
#include "dialogs/dialog_commands.hpp"

namespace orv::content {

// "marker: BREAKING", "image: map.jpg (1200 x 800)", ...
std::string describe(const ContentItem& item);

class QueueDialogs {
 public:
  // The dialogs are transient for `ticker_window`; a marker's colour
  // defaults to the text colour of `look`.
  QueueDialogs(tk::Interp& interp, std::string ticker_window, Questions& questions, const StripSettings& look,
               ContentQueue& queue)
      : tk_(interp),
        ticker_window_(std::move(ticker_window)),
        questions_(questions),
        look_(look),
        q_(queue),
        commands_(interp) {}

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

  tk::Interp& tk_;
  const std::string ticker_window_;
  Questions& questions_;
  const StripSettings& look_;
  ContentQueue& q_;
  DialogCommands commands_;
  std::string window_;
  std::string list_;
};

}  // namespace orv::content
