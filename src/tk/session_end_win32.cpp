// The end of a Windows session and the closing of a console. Tk turns
// WM_QUERYENDSESSION into the root window's WM_SAVE_YOURSELF protocol and
// runs its command at once, on the UI thread. A session ended without that
// question (a forced logoff) still sends WM_ENDSESSION, which Tk keeps to
// itself: a hook on the UI thread's sent messages sees it. A console's events
// arrive on a thread of their own: the work is posted to the UI thread, and
// for a close, logoff or shutdown (after which the system ends the process)
// the handler waits until it has run.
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
  bool ended = false;                                         // UI thread: the end has been handled
  HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);  // set once on_end has run
  ~Shared() {
    if (done) CloseHandle(done);
  }
};

std::mutex shared_mutex;
std::shared_ptr<Shared> shared;

// On the UI thread: the end, once however many ways it is announced.
void end_once(const std::shared_ptr<Shared>& s) {
  if (!s || s->ended) return;
  s->ended = true;
  if (s->on_end) s->on_end();
}

std::shared_ptr<Shared> current_state() {
  std::lock_guard lock(shared_mutex);
  return shared;
}

// Messages sent to the UI thread's windows, before their window procedure.
LRESULT CALLBACK on_sent_message(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HC_ACTION) {
    // The hook hands its message as an integer, as Win32 defines it.
    const auto* m = reinterpret_cast<const CWPSTRUCT*>(lparam);  // NOLINT(performance-no-int-to-ptr)
    // wParam TRUE: the session ends (FALSE: a shutdown was called off).
    if (m->message == WM_ENDSESSION && m->wParam) end_once(current_state());
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

BOOL WINAPI on_console_event(DWORD type) {
  std::shared_ptr<Shared> s = current_state();
  if (!s) return FALSE;
  post_to_ui([s] {
    end_once(s);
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
  HHOOK hook = nullptr;
};

SessionEndWatch::SessionEndWatch(Interp& tk, std::function<void()> on_end)
    : impl_(std::make_unique<Impl>(Impl{tk, std::make_shared<Shared>(), Command(), nullptr})) {
  impl_->state->on_end = std::move(on_end);
  std::weak_ptr<Shared> weak = impl_->state;
  impl_->save_yourself = tk.command([weak](const Args&) { end_once(weak.lock()); });
  tk.call({"wm", "protocol", ".", "WM_SAVE_YOURSELF", impl_->save_yourself.name()});
  {
    std::lock_guard lock(shared_mutex);
    shared = impl_->state;
  }
  impl_->hook = SetWindowsHookExW(WH_CALLWNDPROC, on_sent_message, nullptr, GetCurrentThreadId());
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

SessionEndWatch::~SessionEndWatch() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  if (impl_->hook) UnhookWindowsHookEx(impl_->hook);
  {
    std::lock_guard lock(shared_mutex);
    shared.reset();
  }
  impl_->tk.try_call({"wm", "protocol", ".", "WM_SAVE_YOURSELF", ""});
  // A console handler still waiting holds its own reference to the state.
  impl_->state->on_end = nullptr;
  SetEvent(impl_->state->done);
}

// The X11 side keeps the function; Windows has no display to lose.
void on_display_lost(std::function<void()> /*save*/) {}  // NOLINT(performance-unnecessary-value-param)

}  // namespace tk
