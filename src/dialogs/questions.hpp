#pragma once
// The modal questions the ticker asks: the number prompt, the colour chooser,
// the file-open dialog and message boxes. Each call waits for the answer while
// the event loop keeps running (the strip keeps scrolling). Tests answer
// through their own implementation of this interface.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "util/console.hpp"

namespace orv {

struct NumberQuestion {
  std::string title;
  std::string prompt;
  double initial = 0;
  bool whole = true;  // a whole number, or one with a fractional part
  std::optional<double> min;
  std::optional<double> max;
};

struct TextQuestion {
  std::string title;
  std::string prompt;
  std::string initial;
};

// One file-type filter of the file-open dialog: a label and its patterns.
struct FileType {
  std::string label;
  std::vector<std::string> patterns;
};

enum class MessageKind { Info, Error, Warning };

class Questions {
 public:
  virtual ~Questions() = default;
  // The number, or nullopt when cancelled or closed.
  virtual std::optional<double> ask_number(const NumberQuestion& q) = 0;
  // The text typed (never empty), or nullopt when cancelled or closed.
  virtual std::optional<std::string> ask_text(const TextQuestion& q) = 0;
  // "#rrggbb", or nullopt when cancelled.
  virtual std::optional<std::string> choose_color(const std::string& title) = 0;
  // The chosen path, or nullopt when cancelled.
  virtual std::optional<std::string> open_file(const std::vector<FileType>& types) = 0;
  // Returns when the box is dismissed.
  virtual void message(MessageKind kind, const std::string& title, const std::string& text) = 0;
  // A question to confirm a step that cannot be undone: true for "Yes";
  // false for "No", Escape or closing the window.
  virtual bool ask_yes_no(const std::string& title, const std::string& text) = 0;
};

// A failure of something the user asked for: its console line, and a message
// box titled "Error" with the same text.
inline void show_error(Questions& questions, const std::string& line) {
  console_line(line);
  questions.message(MessageKind::Error, "Error", line);
}

}  // namespace orv
