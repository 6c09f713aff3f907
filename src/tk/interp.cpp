#include "tk/interp.hpp"

#include <tk.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "tk/desktop.hpp"
#include "tk/notifier.hpp"
#include "tk/post.hpp"
#include "tk/script_library.hpp"
#include "util/console.hpp"

namespace tk {
namespace {

std::atomic<bool> process_initialised{false};
std::atomic<Tcl_ThreadId> ui_thread{nullptr};
std::atomic<unsigned> command_counter{0};
// Interpreters alive on the UI thread (tests may briefly hold two).
int live_interps = 0;

}  // namespace

void init_process(const char* argv0) {
  if (!process_initialised.exchange(true)) {
    // Before Tk installs its own error handler, which passes on to this one.
    desktop::report_unhandled_errors();
    install_notifier();
    Tcl_FindExecutable(argv0);
  }
}

bool on_ui_thread() { return Tcl_GetCurrentThread() == ui_thread.load(); }

void assert_ui_thread() {
  if (!on_ui_thread()) {
    std::cerr << "Orvanta: toolkit used from a worker thread\n" << orv::current_stack_trace();
    std::abort();
  }
}

Obj Args::operator[](size_t i) const {
  if (i >= size()) throw TclError("missing argument " + std::to_string(i + 1));
  return Obj::borrow(objv_[i + 1]);
}

struct Command::Holder {
  std::shared_ptr<Callback> fn;
  Command* owner = nullptr;

  // Tcl deleted the command (the interpreter went away): the handle no
  // longer owns anything.
  static void on_delete(ClientData data) {
    auto* holder = static_cast<Holder*>(data);
    if (holder->owner) {
      holder->owner->token_ = nullptr;
      holder->owner->holder_ = nullptr;
      holder->owner->interp_ = nullptr;
    }
    delete holder;
  }
};

namespace {

int trampoline(ClientData data, Tcl_Interp*, int objc, Tcl_Obj* const objv[]) {
  // Copy the callback's owner: the command may be deleted while it runs
  // (a button that destroys its own dialog).
  std::shared_ptr<Callback> fn = static_cast<Command::Holder*>(data)->fn;
  try {
    (*fn)(Args(objc, objv));
  } catch (const std::exception& e) {
    orv::report_with_trace("Unexpected error", e);
  } catch (...) {
    orv::console_line("Unexpected error: unknown failure");
  }
  return TCL_OK;
}

}  // namespace

Command::Command(Command&& other) noexcept
    : interp_(other.interp_), token_(other.token_), holder_(other.holder_), name_(std::move(other.name_)) {
  other.interp_ = nullptr;
  other.token_ = nullptr;
  other.holder_ = nullptr;
  if (holder_) holder_->owner = this;
}

Command& Command::operator=(Command&& other) noexcept {
  if (this != &other) {
    reset();
    interp_ = other.interp_;
    token_ = other.token_;
    holder_ = other.holder_;
    name_ = std::move(other.name_);
    other.interp_ = nullptr;
    other.token_ = nullptr;
    other.holder_ = nullptr;
    if (holder_) holder_->owner = this;
  }
  return *this;
}

Command::~Command() { reset(); }

void Command::reset() noexcept {
  if (holder_) {
    holder_->owner = nullptr;
    holder_ = nullptr;
    Tcl_Command token = token_;
    token_ = nullptr;
    if (interp_ && token) Tcl_DeleteCommandFromToken(interp_, token);
  }
  interp_ = nullptr;
  name_ = Obj();
}

Obj Command::with(std::initializer_list<Obj> args) const {
  std::vector<Obj> words{name_};
  words.insert(words.end(), args.begin(), args.end());
  return Obj::list(words);
}

Interp::Interp() {
  init_process(nullptr);
  interp_ = Tcl_CreateInterp();
  point_to_script_libraries(interp_);
  if (Tcl_Init(interp_) != TCL_OK || Tk_Init(interp_) != TCL_OK) {
    std::string msg = Tcl_GetStringResult(interp_);
    Tcl_DeleteInterp(interp_);
    interp_ = nullptr;
    throw TclError(msg);
  }
  Tcl_DeleteCommand(interp_, "exit");
  // Tk registers every application on the display for `send`, through which
  // any other client of the display could run Tcl here. Deleting the command
  // also takes the application out of the display's registry: a foreign send
  // finds no one to talk to, and nothing received is ever evaluated.
  Tcl_DeleteCommand(interp_, "send");
  if (live_interps++ == 0) {
    ui_thread.store(Tcl_GetCurrentThread());
    detail::open_posting();
  }
  // Background errors of Tk's own scripts go to the console, never into Tk's
  // error dialog.
  bgerror_ =
      command([](const Args& a) { orv::console_line("Background error: " + (a.size() ? a.str(0) : std::string())); });
  call({"interp", "bgerror", "", bgerror_.name()});
}

Interp::~Interp() {
  check_ui_thread();
  const bool last = --live_interps == 0;
  if (last) detail::close_posting();
  bgerror_.reset();
  Display* display = nullptr;
  if (interp_) {
    if (Tk_Window main = Tk_MainWindow(interp_)) display = Tk_Display(main);
    Tcl_Preserve(interp_);
    Tcl_DeleteInterp(interp_);
    Tcl_Release(interp_);
  }
  // Tk keeps its connection to the display after the interpreter has gone:
  // send the destruction of the interpreter's windows now, not with whatever
  // request comes next on that connection (another interpreter's, much later).
  if (display) XFlush(display);
  if (last) ui_thread.store(nullptr);
}

Obj Interp::call(std::initializer_list<Obj> words) { return call(words.begin(), words.size()); }

Obj Interp::call(const std::vector<Obj>& words) { return call(words.data(), words.size()); }

Obj Interp::call(const Obj* words, size_t n) {
  check_ui_thread();
  // Small calls are the common case: keep the raw vector on the stack.
  Tcl_Obj* stack[16];
  std::vector<Tcl_Obj*> heap;
  Tcl_Obj** objv = stack;
  if (n > 16) {
    heap.resize(n);
    objv = heap.data();
  }
  for (size_t i = 0; i < n; ++i) objv[i] = words[i].get() ? words[i].get() : Tcl_NewObj();
  // EvalObjv takes its own references only for the duration of the call; hold
  // ours so that fresh empty objects are released.
  for (size_t i = 0; i < n; ++i) Tcl_IncrRefCount(objv[i]);
  int rc = Tcl_EvalObjv(interp_, static_cast<int>(n), objv, TCL_EVAL_GLOBAL);
  for (size_t i = 0; i < n; ++i) Tcl_DecrRefCount(objv[i]);
  Obj result = Obj::borrow(Tcl_GetObjResult(interp_));
  if (rc != TCL_OK) throw TclError(result.str());
  return result;
}

bool Interp::try_call(std::initializer_list<Obj> words) noexcept {
  try {
    call(words);
    return true;
  } catch (...) {
    return false;
  }
}

Command Interp::command(Callback fn) {
  check_ui_thread();
  Command c;
  c.interp_ = interp_;
  c.name_ = Obj("::orvanta::cmd" + std::to_string(++command_counter));
  c.holder_ = new Command::Holder{std::make_shared<Callback>(std::move(fn)), nullptr};
  c.token_ = Tcl_CreateObjCommand(interp_, c.name_.str().c_str(), trampoline, c.holder_, Command::Holder::on_delete);
  // The handle is returned by value (moved); the move re-points the owner.
  c.holder_->owner = &c;
  return c;
}

void Interp::update_idletasks() {
  check_ui_thread();
  while (Tcl_DoOneEvent(TCL_IDLE_EVENTS | TCL_DONT_WAIT)) {
  }
}

void Interp::show_now() {
  update_idletasks();
  Tk_Window main = Tk_MainWindow(interp_);
  if (!main) return;
  // Every event of the map (its exposures come after the MapNotify that Tk
  // waited for) has arrived after one round trip.
  XSync(Tk_Display(main), False);
  while (Tcl_DoOneEvent(TCL_WINDOW_EVENTS | TCL_DONT_WAIT)) {
  }
  update_idletasks();
  XFlush(Tk_Display(main));
}

void Interp::update() {
  check_ui_thread();
  while (Tcl_DoOneEvent(TCL_ALL_EVENTS | TCL_DONT_WAIT)) {
  }
}

// The scroll tick asks for the width every time: the monitor is cached.
int Interp::screen_width() {
  check_ui_thread();
  return desktop::primary_monitor(*this).width;
}
int Interp::screen_height() {
  check_ui_thread();
  return desktop::primary_monitor(*this).height;
}
int Interp::screen_x() {
  check_ui_thread();
  return desktop::primary_monitor(*this).x;
}
int Interp::screen_y() {
  check_ui_thread();
  return desktop::primary_monitor(*this).y;
}

}  // namespace tk
