#include "tk/post.hpp"

#include <tcl.h>

#include <mutex>

#include "util/console.hpp"

namespace tk {
namespace {

// Tcl frees the event with Tcl_Free and no destructor: it holds only plain
// data and a pointer that the handler deletes.
struct PostedEvent {
  Tcl_Event header;
  std::function<void()>* fn;
  unsigned generation;
};

std::mutex post_mutex;
Tcl_ThreadId target = nullptr;
unsigned generation = 0;  // bumped on every open and close
bool open = false;

int run_posted(Tcl_Event* ev, int /*flags*/) {
  auto* e = reinterpret_cast<PostedEvent*>(ev);
  std::function<void()>* fn = e->fn;
  e->fn = nullptr;
  bool current;
  {
    std::lock_guard lock(post_mutex);
    current = open && e->generation == generation;
  }
  if (current && fn) {
    // Nothing may unwind through Tcl's C frames.
    try {
      (*fn)();
    } catch (const std::exception& ex) {
      orv::report_with_trace("Unexpected error in posted work", ex);
    } catch (...) {
      orv::console_line("Unexpected error in posted work: unknown failure");
    }
  }
  delete fn;
  return 1;
}

}  // namespace

void post_to_ui(std::function<void()> fn) {
  std::lock_guard lock(post_mutex);
  if (!open) return;
  auto* ev = reinterpret_cast<PostedEvent*>(Tcl_Alloc(sizeof(PostedEvent)));
  ev->header.proc = run_posted;
  ev->header.nextPtr = nullptr;
  ev->fn = new std::function<void()>(std::move(fn));
  ev->generation = generation;
  Tcl_ThreadQueueEvent(target, &ev->header, TCL_QUEUE_TAIL);
  // Without the alert the UI thread may sleep in select() for a second.
  Tcl_ThreadAlert(target);
}

namespace detail {

void open_posting() {
  std::lock_guard lock(post_mutex);
  target = Tcl_GetCurrentThread();
  ++generation;
  open = true;
}

void close_posting() {
  std::lock_guard lock(post_mutex);
  ++generation;
  open = false;
}

}  // namespace detail
}  // namespace tk
