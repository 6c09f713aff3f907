#pragma once
// The end of the program's session from outside it, turned into calls on the
// UI thread: a request to end (SIGTERM at a logout or a shutdown, SIGHUP,
// SIGINT; on Windows the end of the user's session and the closing of the
// console), and the loss of the display.
#include <functional>
#include <memory>

namespace tk {

class Interp;

// While it lives, each request to end runs `on_end` on the UI thread, from the
// event loop: never inside a signal handler or on another thread. On Windows
// it also answers the toolkit's end-of-session message (WM_QUERYENDSESSION
// reaches the root window as WM_SAVE_YOURSELF) and waits at a console's close,
// logoff or shutdown event, up to the system's limit, until `on_end` has run.
// Destroyed, the process answers those requests as it did before.
// One watch at a time. Throws orv::Error when it cannot be set up.
class SessionEndWatch {
 public:
  SessionEndWatch(Interp& tk, std::function<void()> on_end);
  ~SessionEndWatch();
  SessionEndWatch(const SessionEndWatch&) = delete;
  SessionEndWatch& operator=(const SessionEndWatch&) = delete;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// When the connection to the display is lost (the X server ends), `save` runs
// once, with no display to use, and the process then ends with status 0. An
// empty function takes it away (the connection's loss then ends the process as
// the display library does). Nothing happens on Windows, whose windows
// need no server.
void on_display_lost(std::function<void()> save);

}  // namespace tk
