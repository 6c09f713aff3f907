// Signals that ask the program to end, through a pipe the event loop watches:
// the handler only writes to the pipe, and the work runs on the UI thread.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <tcl.h>

#include <cerrno>

#include "tk/interp.hpp"
#include "tk/session_end.hpp"
#include "util/error.hpp"

namespace tk {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Written by the handler, which may run on any thread; -1 while no watch lives.
volatile sig_atomic_t wake_fd = -1;

void on_signal(int signo) {
  const int saved = errno;
  const int fd = wake_fd;
  if (fd >= 0) {
    const unsigned char byte = static_cast<unsigned char>(signo);
    (void)!::write(fd, &byte, 1);  // a full pipe holds a request already
  }
  errno = saved;
}

}  // namespace

struct SessionEndWatch::Impl {
  std::function<void()> on_end;
  int fds[2] = {-1, -1};
  struct sigaction previous[std::size(kEndSignals)]{};

  static void readable(ClientData data, int /*mask*/) {
    auto* self = static_cast<Impl*>(data);
    unsigned char buf[64];
    bool asked = false;
    while (::read(self->fds[0], buf, sizeof buf) > 0) asked = true;
    if (asked && self->on_end) self->on_end();
  }
};

SessionEndWatch::SessionEndWatch(Interp& tk, std::function<void()> on_end) : impl_(std::make_unique<Impl>()) {
  (void)tk.raw();  // the UI thread's watch
  impl_->on_end = std::move(on_end);
  if (::pipe2(impl_->fds, O_CLOEXEC | O_NONBLOCK) != 0) orv::throw_errno("cannot watch the session's end", errno);
  wake_fd = impl_->fds[1];
  Tcl_CreateFileHandler(impl_->fds[0], TCL_READABLE, &Impl::readable, impl_.get());
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kEndSignals); ++i) ::sigaction(kEndSignals[i], &sa, &impl_->previous[i]);
}

SessionEndWatch::~SessionEndWatch() {
  for (size_t i = 0; i < std::size(kEndSignals); ++i) ::sigaction(kEndSignals[i], &impl_->previous[i], nullptr);
  wake_fd = -1;
  Tcl_DeleteFileHandler(impl_->fds[0]);
  ::close(impl_->fds[0]);
  ::close(impl_->fds[1]);
}

}  // namespace tk
