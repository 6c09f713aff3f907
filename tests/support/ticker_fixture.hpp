#pragma once
// In-process GUI tests: a real Tk on the virtual display, a TextTicker built
// in a temporary directory, and modal questions answered by the test.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/questions.hpp"
#include "support/app_dir.hpp"
#include "support/display.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/interp.hpp"

namespace orv::test {

// Answers modal questions from queues (an empty queue answers "cancel") and
// records what was asked.
class ScriptedQuestions : public Questions {
 public:
  std::deque<std::optional<double>> numbers;
  std::deque<std::optional<std::string>> texts;
  std::deque<std::optional<std::string>> colors;
  std::deque<std::optional<std::string>> files;
  std::deque<bool> yes_no;  // empty: "No"

  std::vector<NumberQuestion> asked_numbers;
  std::vector<TextQuestion> asked_texts;
  std::vector<std::string> asked_colors;
  std::vector<std::vector<FileType>> asked_files;
  std::vector<std::string> asked_yes_no;  // the questions' texts
  struct Message {
    MessageKind kind;
    std::string title;
    std::string text;
  };
  std::vector<Message> messages;
  std::function<void(const Message&)> on_message;  // runs while the "box" is up
  std::function<void()> on_yes_no;                 // runs while the question is open

  std::optional<double> ask_number(const NumberQuestion& q) override;
  std::optional<std::string> ask_text(const TextQuestion& q) override;
  std::optional<std::string> choose_color(const std::string& title) override;
  std::optional<std::string> open_file(const std::vector<FileType>& types) override;
  void message(MessageKind kind, const std::string& title, const std::string& text) override;
  bool ask_yes_no(const std::string& title, const std::string& text) override;
};

class TickerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds the ticker; `settings` (when not empty) is written to the settings
  // file first.
  // `wait_for_logo`: returns once a saved logo is placed (or has failed), as
  // a ticker that placed it at once would.
  TextTicker& make_ticker(const std::string& settings = "", bool wait_for_logo = true);
  // Drops the ticker and the interpreter and builds a fresh interpreter (for
  // the next case of a table).
  void restart();
  // Processes events for `ms` milliseconds.
  void pump(int ms);
  // Processes events until pred holds; false after the timeout.
  bool pump_until(const std::function<bool()>& pred, int timeout_ms = 3000);

  std::vector<double> coords(int item);
  std::vector<int> bbox(int item);
  std::string itemcget(int item, const std::string& option);
  std::string cget(const std::string& widget, const std::string& option);
  int window_x();
  int window_y();
  int window_height();
  int screen_width() { return tk->screen_width(); }
  bool window_exists(const std::string& path);
  // The root window has been destroyed (the program would end now).
  bool root_destroyed();
  // The toplevels under the root whose title is `title`.
  std::vector<std::string> toplevels_titled(const std::string& title);
  // Runs `open`, which must open one more toplevel titled `title`; the path
  // of the new one ("" when none appeared).
  std::string open_toplevel(const std::string& title, const std::function<void()>& open);
  // Replaces an entry's (or a spinbox's) text, as typing would.
  void type_into(const std::string& entry, const std::string& text);
  std::filesystem::path settings_file() const { return dir / "settings.txt"; }

  std::unique_ptr<tk::Interp> tk;
  TempDir dir;
  ScriptedQuestions questions;
  std::unique_ptr<TextTicker> ticker;
};

}  // namespace orv::test
