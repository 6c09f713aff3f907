#include "app/single_instance.hpp"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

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
// Connections taken in one turn of the listener before it looks at the others
// (and at stop()) again.
constexpr int kAcceptsPerRound = 32;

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

// The wait's time-out for `deadline`, rounded up so that a wake-up never comes
// before it (and never spins on a time-out of 0).
int ms_until_ceil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(std::min<long long>(left, INT_MAX));
}

// One read from a connection, at most IPC_MAX_MESSAGE bytes: nullopt while
// nothing has arrived yet; otherwise what it sent, empty at its end or on an
// error (a reset).
std::optional<std::string> read_once(sock::Handle s) {
  char buf[IPC_MAX_MESSAGE];
  long n;
  int err = 0;
  do {
    n = sock::recv_some(s, buf, sizeof buf);
    err = n < 0 ? sock::last_error() : 0;
  } while (n < 0 && sock::interrupted(err));
  if (n < 0 && sock::would_block(err)) return std::nullopt;
  return std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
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
  if (running_.load()) return Role::Primary;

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
  server_sock_ = std::move(listener);
  wake_ = std::move(wake);
  running_.store(true);
  try {
    listener_thread_ = std::thread([this] { listen_loop(); });
  } catch (...) {
    running_.store(false);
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

int SingleInstanceManager::port() const { return running_.load() ? bound_port_ : options_.port; }

void SingleInstanceManager::stop() noexcept {
  running_.store(false);
  if (listener_thread_.joinable()) {
    wake_->raise();
    listener_thread_.join();
  }
  server_sock_.reset();
  wake_.reset();
}

// The listener serves every connection side by side: one wait over the
// wake-up, the listening socket and each connection still waiting for its
// bytes, each against a deadline of its own. A connection is read once, as
// soon as anything arrives (its bytes, its end, or an error), and closed.
// Connections that fail, stay silent past their deadline, or give way to a
// newer one under a flood are closed without a trace; a callback that throws
// costs only its own message. The loop ends when stop() wakes it or when the
// listening socket itself fails, silently in both cases.
struct SingleInstanceManager::Waiting {
  struct Client {
    sock::Socket fd;
    Clock::time_point deadline;
  };
  std::deque<Client> clients;          // oldest first, so the earliest deadline first
  Clock::time_point accept_resumes{};  // after a shortage of descriptors
};

void SingleInstanceManager::listen_loop() {
  Waiting waiting;
  std::vector<sock::Wait> fds;
  while (running_.load()) {
    const bool accepting = Clock::now() >= waiting.accept_resumes;
    fds.clear();
    fds.push_back({wake_->fd(), true, false});
    // The wait skips kNoSocket: while backing off, the pending connection
    // must not wake us again and again.
    fds.push_back({accepting ? server_sock_.get() : sock::kNoSocket, true, false});
    for (const auto& c : waiting.clients) fds.push_back({c.fd.get(), true, false});
    int timeout = -1;
    if (!waiting.clients.empty()) timeout = ms_until_ceil(waiting.clients.front().deadline);
    if (!accepting) {
      const int resume = ms_until_ceil(waiting.accept_resumes);
      timeout = timeout < 0 ? resume : std::min(timeout, resume);
    }

    if (sock::wait(fds.data(), fds.size(), timeout) < 0) return;
    if (fds[0].ready()) return;

    // The waiting connections: read those with news, close those out of time.
    const auto after = Clock::now();
    std::size_t i = 2;
    auto& clients = waiting.clients;
    for (auto it = clients.begin(); it != clients.end(); ++i) {
      if (fds[i].ready()) {
        std::optional<std::string> bytes = read_once(it->fd.get());
        if (!bytes) {  // woken for nothing after all
          ++it;
          continue;
        }
        it = clients.erase(it);
        deliver(*bytes);
      } else if (after >= it->deadline) {
        it = clients.erase(it);
      } else {
        ++it;
      }
    }

    if (accepting && fds[1].ready()) {
      if (!accept_pending(waiting, fds[1].readable)) return;
    }
  }
}

bool SingleInstanceManager::accept_pending(Waiting& waiting, bool readable) {
  for (int n = 0; n < kAcceptsPerRound; ++n) {
    sock::Socket conn = sock::accept_one(server_sock_.get());
    if (!conn) {
      const int err = sock::last_error();
      if (sock::connection_failure(err)) continue;
      // Nothing (more) to accept: the queue is empty, or a connection went
      // before we took it. Unless the socket reported an error instead of a
      // connection on the first try: then it is done for.
      if (sock::would_block(err)) return n > 0 || readable;
      if (sock::resource_shortage(err)) {
        waiting.accept_resumes = Clock::now() + kAcceptBackoff;
        return true;
      }
      return false;
    }
    // A second start sends its message right after connecting, so its bytes
    // are usually here already: serve it without a round through the wait.
    if (std::optional<std::string> bytes = read_once(conn.get())) {
      conn.reset();
      deliver(*bytes);
      continue;
    }
    if (waiting.clients.size() >= std::max<std::size_t>(options_.max_waiting_clients, 1)) {
      waiting.clients.pop_front();
    }
    waiting.clients.push_back({std::move(conn), Clock::now() + options_.read_timeout});
  }
  return true;
}

void SingleInstanceManager::deliver(std::string_view bytes) {
  if (bytes.empty() || !callback_) return;
  const std::string message = decode_ipc_message(bytes);
  if (message.empty()) return;
  try {
    callback_(message);
  } catch (...) {
    // The callback's failure is its own; the next start must still get through.
  }
}

}  // namespace orv
