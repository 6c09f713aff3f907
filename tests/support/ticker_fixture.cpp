/*
 * Drives a real ticker from the test's own thread and answers its modal questions from queues.
 * SetUp makes the interpreter, make_ticker builds the ticker on it, and Tk events are then handled
 * when the test pumps them, so time-driven behaviour needs pump or pump_until before it is
 * checked. The query helpers ask Tk itself through widget commands instead of reading the ticker's
 * fields. The ticker refers to the interpreter and must be destroyed first.
 */
#include "support/ticker_fixture.hpp"

#include <tk.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "support/process.hpp"
#include "support/wait.hpp"

namespace orv::test {

// The question is recorded even when no answer is queued. A queued nullopt cancels just this one
// question, which lets a test cancel first and answer later.
std::optional<double> ScriptedQuestions::ask_number(const NumberQuestion& q) {
  asked_numbers.push_back(q);
  if (numbers.empty()) return std::nullopt;
  auto v = numbers.front();
  numbers.pop_front();
  return v;
}

std::optional<std::string> ScriptedQuestions::ask_text(const TextQuestion& q) {
  asked_texts.push_back(q);
  if (texts.empty()) return std::nullopt;
  auto v = texts.front();
  texts.pop_front();
  return v;
}

std::optional<std::string> ScriptedQuestions::choose_color(const std::string& title) {
  asked_colors.push_back(title);
  if (colors.empty()) return std::nullopt;
  auto v = colors.front();
  colors.pop_front();
  return v;
}

std::optional<std::string> ScriptedQuestions::open_file(const std::vector<FileType>& types) {
  asked_files.push_back(types);
  if (files.empty()) return std::nullopt;
  auto v = files.front();
  files.pop_front();
  return v;
}

void ScriptedQuestions::message(MessageKind kind, const std::string& title, const std::string& text) {
  messages.push_back({kind, title, text});
  // The callback gets a reference into messages, which holds only until another message is added.
  if (on_message) on_message(messages.back());
}

bool ScriptedQuestions::ask_yes_no(const std::string&, const std::string& text) {
  asked_yes_no.push_back(text);
  // Runs before the queue is looked at, so the callback can still push the answer to this very
  // question.
  if (on_yes_no) on_yes_no();
  if (yes_no.empty()) return false;
  const bool v = yes_no.front();
  yes_no.pop_front();
  return v;
}

void TickerTest::SetUp() {
  ensure_display();
  tk = std::make_unique<tk::Interp>();
}

void TickerTest::TearDown() {
  ticker.reset();
  tk.reset();
}

TextTicker& TickerTest::make_ticker(const std::string& settings, bool wait_for_logo) {
  // Empty settings leave the file as it is, so after restart() a new ticker reads whatever is in
  // the same directory.
  if (!settings.empty()) write_file(settings_file(), settings);
  ticker = std::make_unique<TextTicker>(*tk, TickerOptions{settings_file(), &questions});
  tk->update_idletasks();
  // A saved logo is decoded off the UI thread and arrives as an event: wait
  // for it handling window events only, so that no timer runs meanwhile.
  if (wait_for_logo) {
    // Gives up after 20 seconds, and the ticker is returned either way.
    wait_until([&] { return !ticker->logo().logo_decoding(); }, std::chrono::seconds(20),
               [] {
                 if (!Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT))
                   std::this_thread::sleep_for(std::chrono::milliseconds(1));
               });
  }
  return *ticker;
}

namespace {
// Handles one pending event, or sleeps a millisecond when there is none.
void do_one_event() {
  // TCL_DONT_WAIT keeps an idle queue from blocking, so the callers get back to their deadline
  // check. Timers and idle callbacks run here too, unlike in make_ticker's wait.
  if (!Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}
}  // namespace

void TickerTest::restart() {
  // The directory, the queued answers and the recorded questions outlive this, so a table's next
  // case starts with what the last one left in them.
  ticker.reset();
  tk.reset();
  tk = std::make_unique<tk::Interp>();
}

void TickerTest::pump(int ms) {
  // The deadline is checked between events: a slow handler can overrun it, and pump(0) handles
  // nothing.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < deadline) do_one_event();
}

bool TickerTest::pump_until(const std::function<bool()>& pred, int timeout_ms) {
  return wait_until(pred, std::chrono::milliseconds(timeout_ms), do_one_event);
}

std::vector<double> TickerTest::coords(int item) {
  std::vector<double> out;
  for (const auto& o : tk->call({ticker->strip().canvas, "coords", item}).elements()) out.push_back(o.as_double());
  return out;
}

// Left, top, right and bottom in canvas pixels. Tk gives an empty list for an item with nothing to
// display, so check the size before indexing.
std::vector<int> TickerTest::bbox(int item) {
  std::vector<int> out;
  for (const auto& o : tk->call({ticker->strip().canvas, "bbox", item}).elements()) out.push_back(o.as_int());
  return out;
}

std::string TickerTest::itemcget(int item, const std::string& option) {
  return tk->call({ticker->strip().canvas, "itemcget", item, option}).str();
}

std::string TickerTest::cget(const std::string& widget, const std::string& option) {
  return tk->call({widget, "cget", option}).str();
}

int TickerTest::window_x() { return tk->call({"winfo", "x", "."}).as_int(); }
int TickerTest::window_y() { return tk->call({"winfo", "y", "."}).as_int(); }
int TickerTest::window_height() { return tk->call({"winfo", "height", "."}).as_int(); }

// Asked through the C API because Tk's own commands, such as winfo, fail once the main window is
// gone.
bool TickerTest::root_destroyed() { return Tk_MainWindow(tk->raw()) == nullptr; }

bool TickerTest::window_exists(const std::string& path) { return tk->call({"winfo", "exists", path}).as_bool(); }

std::vector<std::string> TickerTest::toplevels_titled(const std::string& title) {
  std::vector<std::string> out;
  for (const auto& child : tk->call({"winfo", "children", "."}).elements()) {
    // The class is tested first because "wm title" raises an error for a child that is not a
    // toplevel.
    if (tk->call({"winfo", "class", child}).str() != "Toplevel") continue;
    if (tk->call({"wm", "title", child}).str() == title) out.push_back(child.str());
  }
  return out;
}

std::string TickerTest::open_toplevel(const std::string& title, const std::function<void()>& open) {
  // Paths from before and after are compared, so a window already open under the same title is not
  // mistaken for the new one. Nothing is pumped in between: the toplevel must exist when open()
  // returns.
  auto before = toplevels_titled(title);
  open();
  auto after = toplevels_titled(title);
  EXPECT_EQ(after.size(), before.size() + 1) << title;
  std::string opened;
  for (const auto& w : after)
    if (std::find(before.begin(), before.end(), w) == before.end()) opened = w;
  return opened;
}

void TickerTest::type_into(const std::string& entry, const std::string& text) {
  // Edits through the widget's commands, so no key events are generated and key bindings do not
  // run.
  tk->call({entry, "delete", 0, "end"});
  tk->call({entry, "insert", 0, text});
}

}  // namespace orv::test
