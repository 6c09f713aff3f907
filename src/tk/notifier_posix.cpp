#include "tk/notifier.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <tcl.h>

#include <cerrno>
#include <cstdint>
#include <vector>

namespace tk {
namespace {

struct FileHandler {
  int fd;
  int mask;   // the events wanted
  int ready;  // the events seen and not yet delivered
  Tcl_FileProc* proc;
  ClientData data;
};

// One per thread that runs an event loop; in practice the UI thread.
struct NotifierState {
  std::vector<FileHandler> handlers;
  int wake_fd = -1;
  std::vector<pollfd> fds;  // reused between waits
};

thread_local NotifierState* current = nullptr;

// The event queued for a file that became ready. It names the file, not the
// handler: the handler may be deleted while the event waits.
struct FileEvent {
  Tcl_Event header;
  int fd;
};

FileHandler* find(NotifierState* s, int fd) {
  if (!s) return nullptr;
  for (auto& h : s->handlers)
    if (h.fd == fd) return &h;
  return nullptr;
}

int run_file_event(Tcl_Event* ev, int flags) {
  if (!(flags & TCL_FILE_EVENTS)) return 0;
  FileHandler* h = find(current, reinterpret_cast<FileEvent*>(ev)->fd);
  if (h) {
    int mask = h->ready & h->mask;
    h->ready = 0;
    // The handler may add or remove handlers: call through copies.
    Tcl_FileProc* proc = h->proc;
    ClientData data = h->data;
    if (mask) proc(data, mask);
  }
  return 1;
}

ClientData init_notifier() {
  auto* s = new NotifierState;
  s->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  current = s;
  return s;
}

void finalize_notifier(ClientData data) {
  auto* s = static_cast<NotifierState*>(data);
  if (!s) return;
  if (s->wake_fd >= 0) ::close(s->wake_fd);
  if (current == s) current = nullptr;
  delete s;
}

// From any thread (Tcl_ThreadAlert): wakes the waiting thread.
void alert_notifier(ClientData data) {
  auto* s = static_cast<NotifierState*>(data);
  uint64_t one = 1;
  if (s && s->wake_fd >= 0) {
    ssize_t ignored = ::write(s->wake_fd, &one, sizeof one);
    (void)ignored;
  }
}

void create_file_handler(int fd, int mask, Tcl_FileProc* proc, ClientData data) {
  NotifierState* s = current;
  if (!s) return;
  if (FileHandler* h = find(s, fd)) {
    h->mask = mask;
    h->proc = proc;
    h->data = data;
    return;
  }
  s->handlers.push_back({fd, mask, 0, proc, data});
}

void delete_file_handler(int fd) {
  NotifierState* s = current;
  if (!s) return;
  for (auto it = s->handlers.begin(); it != s->handlers.end(); ++it) {
    if (it->fd == fd) {
      s->handlers.erase(it);
      return;
    }
  }
}

int wait_for_event(const Tcl_Time* time) {
  NotifierState* s = current;
  if (!s) return -1;
  s->fds.clear();
  s->fds.push_back({s->wake_fd, POLLIN, 0});
  for (const auto& h : s->handlers) {
    short events = 0;
    if (h.mask & TCL_READABLE) events |= POLLIN;
    if (h.mask & TCL_WRITABLE) events |= POLLOUT;
    if (h.mask & TCL_EXCEPTION) events |= POLLPRI;
    s->fds.push_back({h.fd, events, 0});
  }
  timespec ts{};
  const timespec* timeout = nullptr;
  if (time) {
    ts.tv_sec = time->sec;
    ts.tv_nsec = time->usec * 1000L;
    timeout = &ts;
  }
  int n = ppoll(s->fds.data(), s->fds.size(), timeout, nullptr);
  if (n < 0) return errno == EINTR ? 0 : -1;
  if (n == 0) return 0;
  if (s->fds[0].revents & POLLIN) {
    uint64_t count;
    ssize_t ignored = ::read(s->wake_fd, &count, sizeof count);
    (void)ignored;
  }
  // fds[i + 1] belongs to handlers[i]: nothing ran since they were listed.
  for (size_t i = 0; i + 1 < s->fds.size() && i < s->handlers.size(); ++i) {
    short r = s->fds[i + 1].revents;
    FileHandler& h = s->handlers[i];
    int mask = 0;
    if (r & (POLLIN | POLLHUP | POLLERR)) mask |= TCL_READABLE;
    if (r & (POLLOUT | POLLERR)) mask |= TCL_WRITABLE;
    if (r & POLLPRI) mask |= TCL_EXCEPTION;
    mask &= h.mask;
    if (!mask) continue;
    if (h.ready == 0) {
      auto* ev = reinterpret_cast<FileEvent*>(Tcl_Alloc(sizeof(FileEvent)));
      ev->header.proc = run_file_event;
      ev->header.nextPtr = nullptr;
      ev->fd = h.fd;
      Tcl_QueueEvent(&ev->header, TCL_QUEUE_TAIL);
    }
    h.ready = mask;
  }
  return 0;
}

void set_timer(const Tcl_Time*) {}
void service_mode_hook(int) {}

}  // namespace

void install_notifier() {
  static Tcl_NotifierProcs procs{set_timer,     wait_for_event,    create_file_handler, delete_file_handler,
                                 init_notifier, finalize_notifier, alert_notifier,      service_mode_hook};
  Tcl_SetNotifier(&procs);
}

long notifier_wait_step_us() { return 1; }

}  // namespace tk
