#pragma once
// The real modal questions: Tk's standard colour chooser, file-open dialog
// and message box, and a small dark number prompt of our own.
#include <functional>
#include <utility>

#include "dialogs/questions.hpp"
#include "tk/interp.hpp"

namespace orv {

class TkQuestions final : public Questions {
 public:
  // `parent` is the window the questions stand over (the ticker window).
  TkQuestions(tk::Interp& tk, std::string parent) : tk_(tk), parent_(std::move(parent)) {}

  std::optional<double> ask_number(const NumberQuestion& q) override;
  std::optional<std::string> ask_text(const TextQuestion& q) override;
  std::optional<std::string> choose_color(const std::string& title) override;
  std::optional<std::string> open_file(const std::vector<FileType>& types) override;
  void message(MessageKind kind, const std::string& title, const std::string& text) override;
  // The dark prompt's form: the question, "Yes" and "No" (which has the focus).
  bool ask_yes_no(const std::string& title, const std::string& text) override;

 private:
  // The dark prompt: a label, an entry holding `initial`, a warning line, OK
  // and Cancel. `check` turns the entry's text into the answer, or into the
  // warning to show (answer empty).
  using EntryCheck = std::function<std::pair<std::optional<std::string>, std::string>(const std::string&)>;
  std::optional<std::string> ask_entry(const std::string& title, const std::string& prompt, const std::string& initial,
                                       const EntryCheck& check);

  tk::Interp& tk_;
  std::string parent_;
  // Gives the program the keyboard focus (on the ticker window) when it holds
  // none, before one of the toolkit's dialogs opens.
  void hold_focus();
};

// The number prompt's rule for one entry text: the value, or the warning to show.
struct NumberCheck {
  std::optional<double> value;
  std::string warning;
};
NumberCheck check_number_entry(const std::string& text, const NumberQuestion& q);

// The file-open dialog's -filetypes value: {label {pattern ...}} for each
// type, the patterns as the platform's dialog needs them (file_patterns.hpp).
tk::Obj file_types_option(const std::vector<FileType>& types);

}  // namespace orv
