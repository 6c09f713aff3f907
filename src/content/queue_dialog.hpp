#pragma once
// The menu's side of the content queue: adding an item of each kind with the
// program's own questions (text prompt, file dialog, colour chooser), the
// dark "Content Queue" dialog that lists the items and removes or moves one,
// and clearing. Every change goes to the queue file at once.
//
// UI thread only. Failures show in a message box; nothing throws out.
#include <string>
#include <utility>
#include <vector>

#include "content/content_queue.hpp"
#include "dialogs/dialog_commands.hpp"
#include "tk/timer.hpp"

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
        commands_(interp) {
    // An open list follows every change of the queue.
    q_.on_queue_change([this] { refresh_list(); });
  }
  ~QueueDialogs() { q_.on_queue_change(nullptr); }
  QueueDialogs(const QueueDialogs&) = delete;
  QueueDialogs& operator=(const QueueDialogs&) = delete;

  void add_text_with_icon();
  void add_image();
  void add_report();
  void add_marker();
  // Opens the list (after reading a changed queue file); returns its window.
  // While it is open the file is checked every kFollowMs, and the list
  // follows it; REMOVE, UP and DOWN act on the item the user picked, found
  // again in the file as it then stands.
  std::string show_queue();
  // Asks first ("Remove all N items from the queue?").
  void clear_queue();

  static constexpr int kFollowMs = 1000;

  // The list's path in the open dialog, for tests ("" when none is open).
  const std::string& list_path() const { return list_; }

 private:
  // The list again, the picked item still selected where it now stands.
  void refresh_list();
  void follow_file();
  // The item of the selected row, as the list shows it.
  std::optional<QueueDocument::ItemRef> picked() const;
  std::optional<std::string> ask_icon();

  tk::Interp& tk_;
  const std::string ticker_window_;
  Questions& questions_;
  const StripSettings& look_;
  ContentQueue& q_;
  DialogCommands commands_;
  std::string window_;
  std::string list_;
  std::vector<QueueDocument::ItemRef> shown_;  // the list's rows
  tk::Timer follow_;
};

}  // namespace orv::content
