#pragma once
// Work handed to the UI thread from another thread. Fire and forget: the
// poster never waits, and the work runs on the UI thread at the event loop's
// next turn. Work posted while no interpreter lives is dropped. Whatever the
// work throws is reported on the console and goes no further.
#include <functional>

namespace tk {

void post_to_ui(std::function<void()> fn);

namespace detail {
void open_posting();   // the interpreter exists; called on the UI thread
void close_posting();  // the interpreter is going; later posts are dropped
}  // namespace detail

}  // namespace tk
