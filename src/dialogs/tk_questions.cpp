/*
 * Puts questions to the user through Tk and waits for each answer while events keep running. The
 * number and text prompts share one entry window and differ in the check run on OK; the yes/no
 * question builds a window of its own. In both windows the button and key commands write to locals
 * of the waiting call and destroy the window, which ends the wait. Colours, files and messages go
 * to Tk's stock dialogs, after a step that gives the program the focus if it holds none.
 */
#include "dialogs/tk_questions.hpp"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "dialogs/dialog_style.hpp"
#include "dialogs/file_patterns.hpp"
#include "settings/settings_codec.hpp"
#include "tk/desktop.hpp"
#include "util/numeric.hpp"
#include "util/utf8.hpp"

namespace orv {
namespace {

// A number as the prompt shows it: a whole number without a fraction.
std::string format_number(double v, bool whole) {
  return whole ? std::to_string(saturate_to_llong(v)) : settings::format_double(v);
}

// A sign and decimal digits, as many as typed. A number too long for a
// double is infinite, so that the bounds still name it.
std::optional<double> parse_whole(std::string_view t) {
  std::string s(t);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  // Empty text or a lone sign has no digits: "-" leaves i at 1, which is the size.
  if (i == s.size()) return std::nullopt;
  for (size_t k = i; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  // Only an optional sign and digits are left here, so strtod reads the whole text and needs no
  // check of where it stopped.
  return std::strtod(s.c_str(), nullptr);
}

// A decimal number; beyond a double's range it is infinite (and below it, 0
// or nearly), so that the bounds still name it.
std::optional<double> parse_fraction(std::string_view t) {
  std::string s(t);
  // Needed before the end check below: for empty text strtod stops at the start, which is also the
  // end, and 0 would pass as typed.
  if (s.empty()) return std::nullopt;
  // strtod also reads hexadecimal floats, infinities and NaNs; a person types none of those.
  if (s.find_first_of("xXiInN") != std::string::npos) return std::nullopt;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // Text left over refuses the entry: "12abc" stops after two of its five characters.
  if (end != s.c_str() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// Fills either the value or the warning, never both. Surrounding blanks are dropped before
// parsing, so the parsers need not allow for them.
NumberCheck check_number_entry(const std::string& text, const NumberQuestion& q) {
  std::string_view t = utf8::trim(text);
  std::optional<double> v = q.whole ? parse_whole(t) : parse_fraction(t);
  if (!v) return {std::nullopt, q.whole ? "Please enter a whole number." : "Please enter a number."};
  // The bounds are inclusive and come before the range check below. With a maximum of 100, a
  // number of 400 digits parses as infinity and the warning names 100 instead of asking for a
  // number.
  if (q.min && *v < *q.min)
    return {std::nullopt, "The smallest allowed value is " + format_number(*q.min, q.whole) + "."};
  if (q.max && *v > *q.max)
    return {std::nullopt, "The largest allowed value is " + format_number(*q.max, q.whole) + "."};
  // Without a bound on its side, a number the answer cannot hold.
  if (!std::isfinite(*v) || (q.whole && (*v > INT_MAX || *v < INT_MIN)))
    return {std::nullopt, q.whole ? "Please enter a whole number." : "Please enter a number."};
  return {v, ""};
}

std::optional<double> TkQuestions::ask_number(const NumberQuestion& q) {
  std::optional<double> value;
  auto answer = ask_entry(q.title, q.prompt, format_number(q.initial, q.whole), [&](const std::string& text) {
    NumberCheck check = check_number_entry(text, q);
    // Overwritten at each OK, so a refused try leaves it empty and the accepted one leaves the
    // parsed number. The text handed back only tells ask_entry to close.
    value = check.value;
    return std::pair<std::optional<std::string>, std::string>(
        check.value ? std::optional<std::string>(text) : std::nullopt, check.warning);
  });
  return answer ? value : std::nullopt;
}

std::optional<std::string> TkQuestions::ask_text(const TextQuestion& q) {
  return ask_entry(q.title, q.prompt, q.initial, [](const std::string& text) {
    // Trimming serves the test alone: "  " is refused, while " hi " is returned with its blanks.
    if (utf8::trim(text).empty())
      return std::pair<std::optional<std::string>, std::string>(std::nullopt, "Please enter a text.");
    return std::pair<std::optional<std::string>, std::string>(text, "");
  });
}

// Shows the window and blocks until it is destroyed. Each OK passes the typed text to check_entry,
// which gives either the answer or a warning; after a warning the window stays open for another
// try.
std::optional<std::string> TkQuestions::ask_entry(const std::string& title, const std::string& prompt,
                                                  const std::string& initial, const EntryCheck& check_entry) {
  // The event loop runs during the wait, so another prompt may open meanwhile; the serial keeps
  // their window paths apart.
  static int serial = 0;
  const std::string w = ".orvanta_number" + std::to_string(++serial);
  std::optional<std::string> answer;
  bool done = false;

  // Held here for the whole wait, because the buttons and bindings name these commands and their
  // callbacks refer to this call's locals.
  tk::Command ok_cmd, cancel_cmd;
  tk::Obj entry(w + ".entry"), warning(w + ".warning");
  auto finish = [&] {
    // Marks the dialog as ended, so that the code below does not start waiting for a window that
    // is already gone.
    done = true;
    tk_.try_call({"destroy", w});
  };
  ok_cmd = tk_.command([&](const tk::Args&) {
    auto [value, warning_text] = check_entry(tk_.call({entry, "get"}).str());
    if (!value) {
      tk_.call({warning, "configure", "-text", warning_text});
      return;
    }
    // Set only for an accepted entry; every other way out leaves it empty, which the caller gets
    // as a cancel.
    answer = value;
    finish();
  });
  cancel_cmd = tk_.command([&](const tk::Args&) { finish(); });

  tk_.call({"toplevel", w, "-background", style::kDialogBg, "-padx", 20, "-pady", 15});
  tk_.call({"wm", "title", w, title});
  tk_.call({"wm", "resizable", w, 0, 0});
  tk_.call({"wm", "attributes", w, "-topmost", 1});
  tk_.call({"label", w + ".prompt", "-text", prompt, "-background", style::kDialogBg, "-foreground", style::kLabelFg,
            "-font", style::font(10, "bold")});
  tk_.call({"entry", entry, "-width", 30, "-font", style::font(10), "-background", style::kFieldBg, "-foreground",
            "#ffffff", "-insertbackground", "#ffffff", "-relief", "flat"});
  tk_.call({entry, "insert", 0, initial});
  // With the initial value selected, the first key typed replaces it.
  tk_.call({entry, "selection", "range", 0, "end"});
  tk_.call({"label", warning, "-text", "", "-background", style::kDialogBg, "-foreground", style::kDismissBg, "-font",
            style::font(9)});
  tk_.call({"frame", w + ".buttons", "-background", style::kDialogBg});
  tk_.call({"button", w + ".buttons.ok", "-text", "OK", "-width", 8, "-command", ok_cmd.name(), "-background",
            style::kSaveBg, "-foreground", style::kSaveFg, "-font", style::font(10, "bold"), "-cursor", "hand2"});
  tk_.call({"button", w + ".buttons.cancel", "-text", "Cancel", "-width", 8, "-command", cancel_cmd.name(),
            "-background", style::kDismissBg, "-foreground", "#ffffff", "-font", style::font(10, "bold"), "-cursor",
            "hand2"});
  tk_.call({"pack", w + ".prompt", "-anchor", "w", "-pady", tk::Obj::list({0, 5})});
  tk_.call({"pack", entry, "-fill", "x", "-ipady", 3});
  tk_.call({"pack", warning, "-anchor", "w", "-pady", 4});
  tk_.call({"pack", w + ".buttons"});
  tk_.call({"pack", w + ".buttons.ok", w + ".buttons.cancel", "-side", "left", "-padx", 6});
  // Bound on the toplevel, whose tag its children carry, so Return confirms while the entry has
  // the focus. The keypad's Enter is a separate key to Tk.
  tk_.call({"bind", w, "<Return>", ok_cmd.name()});
  tk_.call({"bind", w, "<KP_Enter>", ok_cmd.name()});
  tk_.call({"bind", w, "<Escape>", cancel_cmd.name()});
  // The title bar's close button takes the cancel path too, so done is set in that case as well.
  tk_.call({"wm", "protocol", w, "WM_DELETE_WINDOW", cancel_cmd.name()});
  style::focus_on_click(tk_, w);
  // Must follow the packing, since the position is worked out from the size the widgets request.
  style::center_on_screen(tk_, w);
  tk_.try_call({"wm", "transient", w, parent_});
  style::take_focus(tk_, w, entry.str());
  // Keeps the program's other windows from taking clicks until the answer is in. It comes after
  // take_focus, which lets the window be mapped, as Tk refuses a grab on a window that is not
  // viewable.
  tk_.try_call({"grab", "set", w});
  if (!done) tk_.try_call({"tkwait", "window", w});
  return answer;
}

bool TkQuestions::ask_yes_no(const std::string& title, const std::string& text) {
  static int serial = 0;
  const std::string w = ".orvanta_confirm" + std::to_string(++serial);
  // Stays false unless the Yes command runs, so a window destroyed in some other way counts as No.
  bool answer = false;
  bool done = false;
  auto finish = [&](bool yes) {
    answer = yes;
    done = true;
    tk_.try_call({"destroy", w});
  };
  tk::Command yes_cmd = tk_.command([&](const tk::Args&) { finish(true); });
  tk::Command no_cmd = tk_.command([&](const tk::Args&) { finish(false); });
  const std::string yes = w + ".buttons.yes", no = w + ".buttons.no";

  tk_.call({"toplevel", w, "-background", style::kDialogBg, "-padx", 20, "-pady", 15});
  tk_.call({"wm", "title", w, title});
  tk_.call({"wm", "resizable", w, 0, 0});
  tk_.call({"wm", "attributes", w, "-topmost", 1});
  tk_.call({"label", w + ".question", "-text", text, "-background", style::kDialogBg, "-foreground", style::kLabelFg,
            "-font", style::font(10, "bold"), "-wraplength", 360, "-justify", "left"});
  tk_.call({"frame", w + ".buttons", "-background", style::kDialogBg});
  tk_.call({"button", yes, "-text", "Yes", "-width", 8, "-command", yes_cmd.name(), "-background", style::kSaveBg,
            "-foreground", style::kSaveFg, "-font", style::font(10, "bold"), "-cursor", "hand2"});
  tk_.call({"button", no, "-text", "No", "-width", 8, "-command", no_cmd.name(), "-background", style::kDismissBg,
            "-foreground", "#ffffff", "-font", style::font(10, "bold"), "-cursor", "hand2"});
  tk_.call({"pack", w + ".question", "-anchor", "w", "-pady", tk::Obj::list({0, 12})});
  tk_.call({"pack", w + ".buttons"});
  tk_.call({"pack", yes, no, "-side", "left", "-padx", 6});
  // Return answers with the button that has the focus ("No" at first).
  for (const std::string& b : {yes, no}) {
    // Bound on each button and not on the window as in the entry prompt, where Return would give
    // one fixed answer whichever button had the focus.
    tk_.call({"bind", b, "<Return>", tk::Obj::list({b, "invoke"})});
    tk_.call({"bind", b, "<KP_Enter>", tk::Obj::list({b, "invoke"})});
  }
  tk_.call({"bind", w, "<Escape>", no_cmd.name()});
  tk_.call({"wm", "protocol", w, "WM_DELETE_WINDOW", no_cmd.name()});
  style::focus_on_click(tk_, w);
  style::center_on_screen(tk_, w);
  tk_.try_call({"wm", "transient", w, parent_});
  // The focus starts on "No", so a Return pressed without reading confirms nothing.
  style::take_focus(tk_, w, no);
  tk_.try_call({"grab", "set", w});
  if (!done) tk_.try_call({"tkwait", "window", w});
  return answer;
}

void TkQuestions::hold_focus() {
  // The toolkit's own dialogs (file, colour, message box) ask the toolkit for
  // the focus, which moves the X focus only while the program holds it. Right
  // after another dialog has closed it holds none (its X focus fell to the
  // root with the closed window), and without a window manager the new
  // dialog would stay without the keys: the ticker window takes it first.
  if (!tk_.call({"focus"}).str().empty()) return;
  // Tk's own focus is set first, then the X focus, the same order as in style::take_focus.
  tk_.try_call({"focus", "-force", parent_});
  tk::desktop::focus_toplevel(tk_, parent_);
}

std::optional<std::string> TkQuestions::choose_color(const std::string& title) {
  hold_focus();
  std::string c = tk_.call({"tk_chooseColor", "-title", title, "-parent", parent_}).str();
  // Tk reports a cancelled chooser as an empty string.
  if (c.empty()) return std::nullopt;
  return c;
}

// Builds the nested list Tk expects, one {label {pattern ...}} pair for each type. Building it as
// lists keeps a label with blanks, or a pattern with brackets such as "*.[pP][nN][gG]", as a
// single element.
tk::Obj file_types_option(const std::vector<FileType>& types) {
  std::vector<tk::Obj> filters;
  for (const auto& t : dialog_file_types(types)) {
    std::vector<tk::Obj> patterns(t.patterns.begin(), t.patterns.end());
    filters.push_back(tk::Obj::list({t.label, tk::Obj::list(patterns)}));
  }
  return tk::Obj::list(filters);
}

std::optional<std::string> TkQuestions::open_file(const std::vector<FileType>& types) {
  hold_focus();
  std::string path = tk_.call({"tk_getOpenFile", "-filetypes", file_types_option(types), "-parent", parent_}).str();
  if (path.empty()) return std::nullopt;
  return path;
}

void TkQuestions::message(MessageKind kind, const std::string& title, const std::string& text) {
  const char* icon = kind == MessageKind::Error ? "error" : kind == MessageKind::Warning ? "warning" : "info";
  hold_focus();
  // The call returns once the box is dismissed; with OK as its only button, the result carries
  // nothing and is dropped.
  tk_.call({"tk_messageBox", "-icon", icon, "-title", title, "-message", text, "-type", "ok", "-parent", parent_});
}

}  // namespace orv
