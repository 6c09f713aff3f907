#include "app/single_instance.hpp"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/ipc_decoder.hpp"
#include "util/console.hpp"
#include "util/error.hpp"

namespace orv {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kBacklog = 5;
// Out of descriptors or memory on accept: the pending connection stays queued,
// so wait a little instead of spinning on it.
constexpr milliseconds kAcceptBackoff{100};

int ms_until(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Waits on `items` until one is ready or `timeout` passes, riding out
// interruptions. Returns > 0 ready, 0 timed out, < 0 failed.
int wait_for(sock::Wait* items, size_t count, milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const int n = sock::wait(items, count, ms_until(deadline));
    if (n != 0 || Clock::now() >= deadline) return n;
  }
}

// True when stop() raises `wake` within `timeout`.
bool woken_within(const sock::Wakeup& wake, milliseconds timeout) {
  sock::Wait w{wake.fd(), true, false};
  return wait_for(&w, 1, timeout) != 0;
}

// Waits until `s` is writable, for the sender's time-out.
void wait_writable(sock::Handle s, milliseconds timeout, const std::string& what) {
  sock::Wait w{s, false, true};
  const int n = wait_for(&w, 1, timeout);
  if (n < 0) throw Error(what + ": " + sock::error_text(sock::last_error()));
  if (n == 0) throw Error(what + ": timed out");
}

[[noreturn]] void end_process(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(status);
}

}  // namespace

SingleInstanceManager::SingleInstanceManager(MessageCallback callback)
    : SingleInstanceManager(std::move(callback), Options{}) {}

SingleInstanceManager::SingleInstanceManager(MessageCallback callback, Options options)
    : callback_(std::move(callback)), options_(std::move(options)) {
  if (options_.port < 0 || options_.port > 65535) {
    throw Error("Invalid single-instance port " + std::to_string(options_.port));
  }
}

SingleInstanceManager::~SingleInstanceManager() { stop(); }

bool SingleInstanceManager::initialize() {
  if (take_port() == Role::Primary) return true;
  try {
    forward_activation();
  } catch (const std::exception& e) {
    console_line(std::string("Could not forward to primary instance: ") + e.what());
  }
  if (options_.exit_process) {
    options_.exit_process(0);
  } else {
    end_process(0);
  }
  return false;
}

SingleInstanceManager::Role SingleInstanceManager::take_port() {
  if (running.load()) return Role::Primary;

  // Non-blocking, so accept() after a wait can never hang on a connection
  // that went away in between.
  sock::Socket listener = sock::listen_loopback(options_.port, kBacklog);
  if (!listener) return Role::Secondary;

  // The port is ours from here on; what fails now is a failure of this
  // process, not a sign of another instance.
  const int bound = sock::local_port(listener.get());
  if (bound < 0) {
    throw Error("Could not read the single-instance address: " + sock::error_text(sock::last_error()));
  }
  auto wake = std::make_unique<sock::Wakeup>();

  bound_port_ = bound;
  server_sock = std::move(listener);
  wake_ = std::move(wake);
  running.store(true);
  try {
    listener_thread = std::thread([this] { _listen_loop(); });
  } catch (...) {
    running.store(false);
    stop();
    throw;
  }
  return Role::Primary;
}

void SingleInstanceManager::forward_activation() const {
  const std::string where = "127.0.0.1:" + std::to_string(port());
  const sock::Address to = sock::loopback(port());
  sock::Socket s = sock::open_stream(to.family());
  if (!s) throw Error("socket: " + sock::error_text(sock::last_error()));

  // Non-blocking connect and send, each bounded by a wait, so that a primary
  // that is stuck, or a foreign program on the port, cannot hold a second
  // start.
  const std::string connect_what = "connect to " + where;
  if (int err = sock::connect_start(s.get(), to); err != 0) {
    if (!sock::in_progress(err) && !sock::interrupted(err)) throw Error(connect_what + ": " + sock::error_text(err));
    wait_writable(s.get(), options_.forward_timeout, connect_what);
    err = sock::connect_result(s.get());
    if (err != 0) throw Error(connect_what + ": " + sock::error_text(err));
  }

  const std::string send_what = "send to " + where;
  std::string_view rest = IPC_ACTIVATE;
  while (!rest.empty()) {
    // A primary that resets us must not kill us with SIGPIPE (send_some never
    // raises it).
    const long n = sock::send_some(s.get(), rest.data(), rest.size());
    const int err = n < 0 ? sock::last_error() : 0;
    if (n >= 0) {
      rest.remove_prefix(static_cast<std::size_t>(n));
    } else if (sock::would_block(err)) {
      wait_writable(s.get(), options_.forward_timeout, send_what);
    } else if (!sock::interrupted(err)) {
      throw Error(send_what + ": " + sock::error_text(err));
    }
  }
  // close() hands the bytes to the system, which delivers them after we exit.
}

int SingleInstanceManager::port() const { return running.load() ? bound_port_ : options_.port; }

void SingleInstanceManager::stop() noexcept {
  running.store(false);
  if (listener_thread.joinable()) {
    wake_->raise();
    listener_thread.join();
  }
  server_sock.reset();
  wake_.reset();
}

// One connection failing (reset, read error, silence, a callback that throws)
// closes that connection only; the loop ends when stop() wakes it or when the
// listening socket itself fails, silently in both cases.
void SingleInstanceManager::_listen_loop() {
  while (running.load()) {
    sock::Wait items[2] = {{server_sock.get(), true, false}, {wake_->fd(), true, false}};
    const int ready = sock::wait(items, 2, -1);
    if (ready < 0) return;
    if (ready == 0) continue;
    if (items[1].readable) return;

    sock::Socket conn = sock::accept_one(server_sock.get());
    if (!conn) {
      const int err = sock::last_error();
      if (sock::connection_failure(err)) continue;
      // Nothing to accept after all: the connection went before we took it.
      if (sock::would_block(err)) continue;
      if (sock::resource_shortage(err)) {
        if (woken_within(*wake_, kAcceptBackoff)) return;
        continue;
      }
      return;
    }
    handle_connection(std::move(conn));
  }
}

void SingleInstanceManager::handle_connection(sock::Socket conn) {
  // The bytes of one message come at once; wait for them a bounded time, and
  // give way at once to stop().
  sock::Wait items[2] = {{conn.get(), true, false}, {wake_->fd(), true, false}};
  if (wait_for(items, 2, options_.read_timeout) <= 0 || items[1].readable) return;

  char buf[IPC_MAX_MESSAGE];
  long n;
  do {
    n = sock::recv_some(conn.get(), buf, sizeof buf);
  } while (n < 0 && sock::interrupted(sock::last_error()));
  conn.reset();
  if (n <= 0) return;

  const std::string message = decode_ipc_message(std::string_view(buf, static_cast<std::size_t>(n)));
  if (message.empty() || !callback_) return;
  try {
    callback_(message);
  } catch (...) {
    // The callback's failure is its own; the next start must still get through.
  }
}

}  // namespace orv
