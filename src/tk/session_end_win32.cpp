// The end of a Windows session and the closing of a console. Tk turns
// WM_QUERYENDSESSION into the root window's WM_SAVE_YOURSELF protocol and
// runs its command at once, on the UI thread. A console's events arrive on a
// thread of their own: the work is posted to the UI thread, and for a close,
// logoff or shutdown (after which the system ends the process) the handler
// waits until it has run.
#include <windows.h>

#include <memory>
#include <mutex>

#include "tk/interp.hpp"
#include "tk/post.hpp"
#include "tk/session_end.hpp"

namespace tk {
namespace {

// The system ends the process 5 s after a close event; 10 s after logoff
// and shutdown events on older systems. Leave a little of the first.
constexpr DWORD kConsoleWaitMs = 4500;

struct Shared {
  std::function<void()> on_end;
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set once on_end has run
  ~Shared() {
    if (done) CloseHandle(done);
  }
};

std::mutex shared_mutex;
std::shared_ptr<Shared> shared;

BOOL WINAPI on_console_event(DWORD type) {
  std::shared_ptr<Shared> s;
  {
    std::lock_guard lock(shared_mutex);
    s = shared;
  }
  if (!s) return FALSE;
  post_to_ui([s] {
    if (s->on_end) s->on_end();
    SetEvent(s->done);
  });
  const bool ends_process = type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT;
  if (ends_process) WaitForSingleObject(s->done, kConsoleWaitMs);
  return TRUE;
}

}  // namespace

struct SessionEndWatch::Impl {
  Interp& tk;
  std::shared_ptr<Shared> state;
  Command save_yourself;
};

SessionEndWatch::SessionEndWatch(Interp& tk, std::function<void()> on_end)
    : impl_(std::make_unique<Impl>(Impl{tk, std::make_shared<Shared>(), Command()})) {
  impl_->state->on_end = std::move(on_end);
  std::weak_ptr<Shared> weak = impl_->state;
  impl_->save_yourself = tk.command([weak](const Args&) {
    if (auto s = weak.lock(); s && s->on_end) s->on_end();
  });
  tk.call({"wm", "protocol", ".", "WM_SAVE_YOURSELF", impl_->save_yourself.name()});
  {
    std::lock_guard lock(shared_mutex);
    shared = impl_->state;
  }
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

SessionEndWatch::~SessionEndWatch() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  {
    std::lock_guard lock(shared_mutex);
    shared.reset();
  }
  impl_->tk.try_call({"wm", "protocol", ".", "WM_SAVE_YOURSELF", ""});
  // A console handler still waiting holds its own reference to the state.
  impl_->state->on_end = nullptr;
  SetEvent(impl_->state->done);
}

void on_display_lost(std::function<void()> /*save*/) {}

}  // namespace tk
