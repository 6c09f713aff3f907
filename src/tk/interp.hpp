#pragma once
// The one door to Tcl/Tk. Every call is an argument vector (Tcl_EvalObjv); no
// code path formats data into a script. C++ callbacks become Tcl commands
// through one trampoline that catches every exception.
#include <tcl.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "tk/obj.hpp"
#include "util/error.hpp"

namespace tk {

// A Tcl call that failed; the message is Tcl's result.
class TclError : public orv::Error {
 public:
  using orv::Error::Error;
};

// The arguments of a call to a C++ command, without the command's own name.
class Args {
 public:
  Args(int objc, Tcl_Obj* const* objv) : objc_(objc), objv_(objv) {}
  size_t size() const { return objc_ > 0 ? static_cast<size_t>(objc_ - 1) : 0; }
  Obj operator[](size_t i) const;  // throws TclError when i is out of range
  std::string str(size_t i) const { return (*this)[i].str(); }
  int as_int(size_t i) const { return (*this)[i].as_int(); }

 private:
  int objc_;
  Tcl_Obj* const* objv_;
};

using Callback = std::function<void(const Args&)>;

// The UI thread is the one that created the live interpreter.
bool on_ui_thread();
// Ends the process with a stack trace when called on another thread.
void assert_ui_thread();

// Every entry into the toolkit (calls, commands, event processing, timer
// starts, raw()) checks its thread in debug and sanitizer builds
// (ORVANTA_THREAD_CHECKS): a worker that touches Tk by mistake ends the
// process with a stack trace at the call, instead of corrupting Tcl's
// per-thread state far from it. Other builds pay nothing.
inline void check_ui_thread() {
#ifdef ORVANTA_THREAD_CHECKS
  assert_ui_thread();
#endif
}

class Interp;

// A C++ command registered with Tcl. The handle owns it: destroying the
// handle deletes the command, and a call that is running keeps its callback
// alive until it returns.
class Command {
 public:
  Command() = default;
  Command(Command&& other) noexcept;
  Command& operator=(Command&& other) noexcept;
  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;
  ~Command();
  // Deletes the command now.
  void reset() noexcept;

  const Obj& name() const { return name_; }
  // The command's name followed by plain arguments: a list Tk can store as a
  // -command or binding script without any text being pasted into it.
  Obj with(std::initializer_list<Obj> args) const;

  struct Holder;  // the callback's owner inside Tcl; opaque

 private:
  friend class Interp;
  Tcl_Interp* interp_ = nullptr;
  Tcl_Command token_ = nullptr;
  Holder* holder_ = nullptr;
  Obj name_;
};

class Interp {
 public:
  // Creates an interpreter with Tk, as _tkinter does, and removes its exit
  // command, and its send command with the registration that lets other
  // clients of the display send it scripts. Throws TclError when Tk cannot
  // start (no display, for one).
  Interp();
  ~Interp();
  Interp(const Interp&) = delete;
  Interp& operator=(const Interp&) = delete;

  // For the toolkit layer's own C API calls (photos, X11 helpers).
  Tcl_Interp* raw() const {
    check_ui_thread();
    return interp_;
  }

  // One Tcl command, one word per element. Throws TclError on failure.
  Obj call(std::initializer_list<Obj> words);
  Obj call(const std::vector<Obj>& words);
  // The same, for steps whose failure is to be ignored; true on success.
  bool try_call(std::initializer_list<Obj> words) noexcept;

  Command command(Callback fn);

  // Runs pending idle work (geometry, redraws) without taking new events.
  void update_idletasks();
  // Shows new windows now, drawn: runs the idle work (geometry, then the map
  // of a new toplevel), handles the exposures the map brings (window events
  // only: no timers, no files), draws them and hands it all to the display
  // server at once rather than when the event loop next waits.
  void show_now();
  // Processes every pending event without waiting.
  void update();

  // The primary monitor's size and its place on the screen (see
  // desktop::primary_monitor): what the strip and the dialogs call the
  // screen.
  int screen_width();
  int screen_height();
  int screen_x();
  int screen_y();

 private:
  Obj call(const Obj* words, size_t n);

  Tcl_Interp* interp_ = nullptr;
  Command bgerror_;
};

// Must be called once, early in main, before the first Interp.
void init_process(const char* argv0);

}  // namespace tk
