// The single-instance guard over real loopback sockets: who gets the port, what
// a second start sends and how it ends, and a listener that outlasts bad peers.
// Every test uses a free ephemeral port, never IPC_PORT.
#include "app/single_instance.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <future>
#include <memory>
#include <optional>

#include "app/ipc_decoder.hpp"
#include "net_test_util.hpp"
#include "support/fake_led.hpp"
#include "support/wait.hpp"
#include "util/error.hpp"

namespace orv {
namespace {

using namespace orv::test;
using Role = SingleInstanceManager::Role;
using Options = SingleInstanceManager::Options;

const std::string kWord(IPC_ACTIVATE);

class GuardTest : public testing::Test {
 protected:
  // Options for a start that must not end the test process: the exit status is
  // recorded instead.
  Options start_options(int port) {
    Options o;
    o.port = port;
    o.exit_process = [this](int status) { exit_status = status; };
    return o;
  }

  // A running primary on a free port, delivering into `sink`.
  SingleInstanceManager& start_primary(Options o = {}) {
    o.port = 0;
    primary = std::make_unique<SingleInstanceManager>(sink.callback(), std::move(o));
    EXPECT_EQ(primary->take_port(), Role::Primary);
    return *primary;
  }

  // What a second start does, short of ending the process.
  void second_start(int port) {
    SingleInstanceManager second(nullptr, start_options(port));
    EXPECT_FALSE(second.initialize());
  }

  MessageSink sink;  // outlives the managers, whose listeners call it
  std::unique_ptr<SingleInstanceManager> primary;
  std::optional<int> exit_status;
};

// --- Taking the port --------------------------------------------------------

TEST_F(GuardTest, FirstStartTakesThePortLaterStartsDoNot) {
  SingleInstanceManager first(sink.callback(), start_options(0));
  ASSERT_TRUE(first.initialize());
  EXPECT_FALSE(exit_status);
  EXPECT_TRUE(first.listening());
  const int port = first.port();
  ASSERT_NE(port, 0);
  EXPECT_EQ(first.take_port(), Role::Primary);  // asking again changes nothing

  for (int n = 0; n < 2; ++n) {
    SingleInstanceManager later(nullptr, start_options(port));
    EXPECT_EQ(later.take_port(), Role::Secondary);
    EXPECT_FALSE(later.listening());
  }
  EXPECT_EQ(first.port(), port);
  EXPECT_TRUE(first.listening());
}

// The guard sets SO_REUSEADDR and relies on Linux refusing the bind anyway
// while a socket listens on the port.
TEST_F(GuardTest, ReuseAddressDoesNotShareAHeldPort) {
  const int port = start_primary().port();

  UniqueFd raw(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  const int on = 1;
  ASSERT_EQ(::setsockopt(raw.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on), 0);
  sockaddr_in a = loopback_addr(port);
  EXPECT_NE(::bind(raw.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  EXPECT_EQ(errno, EADDRINUSE);

  SingleInstanceManager second(nullptr, start_options(port));
  EXPECT_EQ(second.take_port(), Role::Secondary);
}

// What SO_REUSEADDR is for: a connection the old primary closed first lingers
// in TIME_WAIT on the port, and a plain bind would fail for a minute.
TEST_F(GuardTest, RestartTakesThePortDespiteTimeWait) {
  const int port = start_primary().port();
  {
    UniqueFd client = connect_to(port);
    send_all(client.get(), "hello");
    // The listener closes first, so its side of the connection goes to TIME_WAIT.
    EXPECT_EQ(read_to_eof(client.get()), "");
  }
  ASSERT_TRUE(sink.wait_for(1));
  primary.reset();

  UniqueFd plain(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in a = loopback_addr(port);
  ASSERT_NE(::bind(plain.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0)
      << "no TIME_WAIT left on the port; the test shows nothing";
  ASSERT_EQ(errno, EADDRINUSE);

  SingleInstanceManager restarted(nullptr, start_options(port));
  EXPECT_EQ(restarted.take_port(), Role::Primary);
}

// --- A second start ---------------------------------------------------------

TEST_F(GuardTest, SecondStartActivatesThePrimaryAndExitsZero) {
  const int port = start_primary().port();
  testing::internal::CaptureStdout();
  second_start(port);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(exit_status, 0);

  ASSERT_TRUE(sink.wait_for(1));
  EXPECT_EQ(sink.messages(), std::vector<std::string>{kWord});
  EXPECT_NE(sink.threads().at(0), std::this_thread::get_id()) << "called on the listener thread";
}

// A foreign program that holds the port and accepts gets exactly the 15 bytes,
// with no terminator, and the start still ends with status 0.
TEST_F(GuardTest, ForeignListenerGetsExactlyTheActivationBytes) {
  UniqueFd holder = bound_socket(0, 5);
  const int port = local_port(holder.get());
  testing::internal::CaptureStdout();
  second_start(port);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(exit_status, 0);

  UniqueFd conn(::accept(holder.get(), nullptr, nullptr));
  ASSERT_GE(conn.get(), 0);
  const std::string got = read_to_eof(conn.get());
  EXPECT_EQ(got.size(), 15u);
  EXPECT_EQ(got, "ACTIVATE_WINDOW");
}

struct HolderCase {
  const char* name;
  // Holds the port so that the guard cannot bind it and forwarding fails.
  std::function<std::vector<UniqueFd>()> hold;
  const char* reason;  // what the console line says went wrong
};

void PrintTo(const HolderCase& c, std::ostream* os) { *os << c.name; }

class ForwardFailure : public GuardTest, public testing::WithParamInterface<HolderCase> {};

TEST_P(ForwardFailure, PrintsTheConsoleLineAndExitsZero) {
  std::vector<UniqueFd> held = GetParam().hold();
  Options o = start_options(local_port(held.front().get()));
  o.forward_timeout = 300ms;
  SingleInstanceManager second(nullptr, std::move(o));

  testing::internal::CaptureStdout();
  auto start = std::async(std::launch::async, [&] { return second.initialize(); });
  // Far beyond the 300 ms time-out, far below the kernel's own give-up.
  const bool in_time = start.wait_for(5s) == std::future_status::ready;
  const bool returned = start.get();
  const std::string out = testing::internal::GetCapturedStdout();

  EXPECT_TRUE(in_time) << "the forward time-out was not applied";
  EXPECT_FALSE(returned);
  EXPECT_EQ(exit_status, 0);
  EXPECT_EQ(out.rfind("Could not forward to primary instance: ", 0), 0u) << out;
  EXPECT_NE(out.find(GetParam().reason), std::string::npos) << out;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_EQ(out.find('\n'), out.size() - 1) << "one line: " << out;
}

INSTANTIATE_TEST_SUITE_P(Holders, ForwardFailure,
                         testing::ValuesIn(std::vector<HolderCase>{
                             // Bound but not listening: the bind fails, connections are refused.
                             {"BoundNotListening",
                              [] {
                                std::vector<UniqueFd> v;
                                v.push_back(bound_socket(0, -1));
                                return v;
                              },
                              "Connection refused"},
                             // Listening with its accept queue full: new handshakes are dropped, so
                             // only the time-out ends the connect.
                             {"AcceptQueueFull",
                              [] {
                                std::vector<UniqueFd> v;
                                v.push_back(bound_socket(0, 0));
                                const int port = local_port(v.front().get());
                                v.push_back(connect_to(port));  // fills a backlog of 0
                                return v;
                              },
                              "timed out"},
                         }),
                         [](const testing::TestParamInfo<HolderCase>& info) { return std::string(info.param.name); });

// The primary ends between our failed bind and our connect.
TEST_F(GuardTest, PrimaryGoneBeforeForwardingIsReported) {
  UniqueFd holder = bound_socket(0, 5);
  SingleInstanceManager second(nullptr, start_options(local_port(holder.get())));
  ASSERT_EQ(second.take_port(), Role::Secondary);
  holder.reset();
  try {
    second.forward_activation();
    FAIL() << "forwarding to a closed port succeeded";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("Connection refused"), std::string::npos) << e.what();
  }
}

// The real ending, in a child process: status 0, whether or not forwarding
// worked, with no injected exit.
TEST(GuardProcess, SecondStartEndsTheProcessWithStatusZero) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        UniqueFd holder = bound_socket(0, 5);
        Options o;
        o.port = local_port(holder.get());
        SingleInstanceManager(nullptr, o).initialize();
        std::abort();  // initialize() returned: not a second start after all
      },
      testing::ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        UniqueFd holder = bound_socket(0, -1);
        Options o;
        o.port = local_port(holder.get());
        SingleInstanceManager(nullptr, o).initialize();
        std::abort();
      },
      testing::ExitedWithCode(0), "");
}

// The listener never keeps a primary alive: the process ends normally while it
// waits, here in the middle of a connection, and the guard is never destroyed.
TEST(GuardProcess, ProcessExitsWhileTheListenerWaits) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Options o;
        o.port = 0;
        o.read_timeout = 60s;
        auto* guard = new SingleInstanceManager([](const std::string&) {}, o);
        if (guard->take_port() != Role::Primary) std::abort();
        const int before = open_fd_count();
        UniqueFd silent = connect_to(guard->port());
        // The listener has taken the connection: it holds one descriptor more.
        if (!wait_until([&] { return open_fd_count() >= before + 2; }, 5s)) std::abort();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

// --- The listener -----------------------------------------------------------

TEST_F(GuardTest, DeliversTheStrippedMessageAndClosesTheConnection) {
  const int port = start_primary().port();
  UniqueFd client = connect_to(port);
  send_all(client.get(), "\t hello \xff world\r\n");
  EXPECT_EQ(read_to_eof(client.get()), "") << "no reply, and the listener closes";
  ASSERT_TRUE(sink.wait_for(1));
  EXPECT_EQ(sink.messages(), std::vector<std::string>{"hello  world"});
}

// Only the first read counts: the word, white space up to 4096 bytes, and a
// tail that would spoil the word if it were read too.
TEST_F(GuardTest, TakesOnlyTheFirst4096Bytes) {
  const int port = start_primary().port();
  std::string message = kWord + std::string(IPC_MAX_MESSAGE - kWord.size(), ' ');
  message += "TAIL" + std::string(6000, 'x');
  ASSERT_GT(message.size(), 10000u);

  UniqueFd client = connect_to(port);
  send_all(client.get(), message);
  ASSERT_TRUE(sink.wait_for(1));
  EXPECT_EQ(sink.messages(), std::vector<std::string>{kWord});
}

struct Disturbance {
  const char* name;
  // Misbehaves towards the listener on `port`; returns the client sockets it
  // leaves open.
  std::function<std::vector<UniqueFd>(MessageSink&, int port)> act;
  std::vector<std::string> delivered;  // what the callback gets from it
};

void PrintTo(const Disturbance& d, std::ostream* os) { *os << d.name; }

class ListenerSurvives : public GuardTest, public testing::WithParamInterface<Disturbance> {};

// After each kind of bad peer, a second start still brings the primary forward,
// and every connection the bad peer left open has been closed by the listener.
TEST_P(ListenerSurvives, AndStillDeliversTheNextActivation) {
  const int port = start_primary().port();
  std::vector<UniqueFd> left_open = GetParam().act(sink, port);

  second_start(port);
  std::vector<std::string> expected = GetParam().delivered;
  expected.push_back(kWord);
  ASSERT_TRUE(sink.wait_for(expected.size(), 8s)) << sink.messages().size() << " messages";
  EXPECT_EQ(sink.messages(), expected);
  // The default 2 s bound on a silent client's connection, plus margin.
  for (UniqueFd& fd : left_open) EXPECT_NO_THROW(read_to_eof(fd.get(), 5s));
  EXPECT_TRUE(primary->listening());
}

std::vector<UniqueFd> one(UniqueFd fd) {
  std::vector<UniqueFd> v;
  v.push_back(std::move(fd));
  return v;
}

// Attempts `count` connections as fast as one thread can: each connects
// without waiting, sends nothing, junk or a reset, and is closed. Many outrun
// the backlog of 5 and are dropped by the kernel, which is the point.
void connection_burst(int port, int count) {
  for (int i = 0; i < count; ++i) {
    UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    sockaddr_in a = loopback_addr(port);
    // Non-blocking: the outcome shows in poll() below, not in connect()'s result.
    (void)::connect(fd.get(), reinterpret_cast<sockaddr*>(&a), sizeof a);
    pollfd p{fd.get(), POLLOUT, 0};
    if (::poll(&p, 1, 20) == 1 && (p.revents & POLLOUT) != 0) {
      if (i % 3 == 1) ::send(fd.get(), "\xff\xfe", 2, MSG_NOSIGNAL);
      if (i % 3 == 2) reset_close(fd);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BadPeers, ListenerSurvives,
                         testing::ValuesIn(std::vector<Disturbance>{
                             {"UndecodableBytes",
                              [](MessageSink&, int port) {
                                UniqueFd c = connect_to(port);
                                send_all(c.get(), "\xff\xfe\x80\xc0\xaf");
                                return std::vector<UniqueFd>{};
                              },
                              {}},
                             {"OtherText",
                              [](MessageSink&, int port) {
                                UniqueFd c = connect_to(port);
                                send_all(c.get(), "activate_window\n");
                                return std::vector<UniqueFd>{};
                              },
                              {"activate_window"}},
                             {"EndsWithoutSending",
                              [](MessageSink&, int port) {
                                UniqueFd c = connect_to(port);
                                ::shutdown(c.get(), SHUT_WR);
                                return std::vector<UniqueFd>{};
                              },
                              {}},
                             // Connects and never sends: closed once its read bound has passed.
                             {"SilentClient", [](MessageSink&, int port) { return one(connect_to(port)); }, {}},
                             {"ResetWithoutSending",
                              [](MessageSink&, int port) {
                                UniqueFd c = connect_to(port);
                                reset_close(c);
                                return std::vector<UniqueFd>{};
                              },
                              {}},
                             {"ResetAfterSending",
                              [](MessageSink&, int port) {
                                UniqueFd c = connect_to(port);
                                send_all(c.get(), "\xff\xff");
                                reset_close(c);
                                return std::vector<UniqueFd>{};
                              },
                              {}},
                             {"CallbackThrowsOnce",
                              [](MessageSink& sink, int port) {
                                sink.throw_on_next();
                                UniqueFd c = connect_to(port);
                                send_all(c.get(), kWord);
                                return std::vector<UniqueFd>{};
                              },
                              {kWord}},
                             {"ThousandConnectionBurst",
                              [](MessageSink&, int port) {
                                connection_burst(port, 1000);
                                return std::vector<UniqueFd>{};
                              },
                              {}},
                         }),
                         [](const testing::TestParamInfo<Disturbance>& info) { return std::string(info.param.name); });

// Descriptors that the listener holds for its connections, when the test
// process held `baseline` before it opened `clients` of its own.
int held_by_listener(int baseline, std::size_t clients) {
  return open_fd_count() - baseline - static_cast<int>(clients);
}

// How many of `clients` the listener has closed.
std::size_t closed_by_peer(const std::vector<UniqueFd>& clients) {
  std::vector<pollfd> fds;
  fds.reserve(clients.size());
  for (const UniqueFd& c : clients) fds.push_back({c.get(), POLLIN, 0});
  ::poll(fds.data(), fds.size(), 0);
  return static_cast<std::size_t>(
      std::count_if(fds.begin(), fds.end(), [](const pollfd& p) { return p.revents != 0; }));
}

// Opens `count` clients that connect and never send, four at a time (the
// kernel queues five connections for the listener; more would be dropped and
// retried a second later), each batch once the listener has taken the last:
// it then holds every client up to `cap` and has closed the rest. Stops early
// when it does not, so that a listener that serves one connection at a time,
// or holds too many, fails the test instead of hanging it.
std::vector<UniqueFd> silent_clients(int port, std::size_t count, std::size_t cap) {
  const int baseline = open_fd_count();
  std::vector<UniqueFd> clients;
  while (clients.size() < count) {
    for (int i = 0; i < 4 && clients.size() < count; ++i) {
      UniqueFd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
      const sockaddr_in a = loopback_addr(port);
      if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 && errno != EINPROGRESS) {
        return clients;
      }
      pollfd p{fd.get(), POLLOUT, 0};
      int err = 0;
      socklen_t len = sizeof err;
      if (::poll(&p, 1, 5000) != 1 || ::getsockopt(fd.get(), SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
        return clients;
      }
      clients.push_back(std::move(fd));
    }
    const std::size_t held = std::min(clients.size(), cap);
    if (!wait_until(
            [&] {
              return closed_by_peer(clients) == clients.size() - held &&
                     held_by_listener(baseline, clients.size()) == static_cast<int>(held);
            },
            5s)) {
      ADD_FAILURE() << "of " << clients.size() << " clients the listener closed " << closed_by_peer(clients) << " (not "
                    << clients.size() - held << ") and holds " << held_by_listener(baseline, clients.size())
                    << " descriptors (not " << held << ")";
      return clients;
    }
  }
  return clients;
}

// Connections are read side by side: clients that never send, each allowed a
// minute, hold up neither the start that forwards nor its activation.
TEST_F(GuardTest, SilentClientsDoNotHoldUpAnActivation) {
  Options o;
  o.read_timeout = 60s;
  const int port = start_primary(o).port();
  std::vector<UniqueFd> silent = silent_clients(port, 25, o.max_waiting_clients);
  ASSERT_EQ(silent.size(), 25u) << "the listener stopped taking connections";

  testing::internal::CaptureStdout();
  second_start(port);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "the forward failed";
  EXPECT_EQ(exit_status, 0);
  ASSERT_TRUE(sink.wait_for(1, 10s)) << "the activation waited behind the silent clients";
  EXPECT_EQ(sink.messages(), std::vector<std::string>{kWord});
  EXPECT_EQ(closed_by_peer(silent), 0u) << "within their minute, silent clients stay open";
}

// A flood of connections that never send: the listener holds at most
// max_waiting_clients of them, closing the oldest, and a start still gets in.
TEST_F(GuardTest, AFloodOfSilentClientsKeepsDescriptorsBounded) {
  constexpr std::size_t kFlood = 1000;
  struct RaisedDescriptorLimit {
    rlimit saved{};
    RaisedDescriptorLimit() {
      ::getrlimit(RLIMIT_NOFILE, &saved);
      rlimit more = saved;
      more.rlim_cur = std::max<rlim_t>(saved.rlim_cur, std::min<rlim_t>(saved.rlim_max, 2 * kFlood));
      ::setrlimit(RLIMIT_NOFILE, &more);
    }
    ~RaisedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
    static bool enough() {
      rlimit now{};
      ::getrlimit(RLIMIT_NOFILE, &now);
      return now.rlim_cur >= 2 * kFlood;
    }
  } limit;
  if (!RaisedDescriptorLimit::enough()) GTEST_SKIP() << "too few descriptors allowed";

  Options o;
  o.read_timeout = 60s;
  const std::size_t cap = o.max_waiting_clients;
  const int port = start_primary(o).port();
  std::vector<UniqueFd> flood = silent_clients(port, kFlood, cap);
  ASSERT_EQ(flood.size(), kFlood);
  EXPECT_EQ(closed_by_peer(flood), kFlood - cap) << "the oldest go, the newest wait";

  second_start(port);
  ASSERT_TRUE(sink.wait_for(1, 10s));
  EXPECT_EQ(sink.messages(), std::vector<std::string>{kWord});
}

// Out of descriptors, accept() fails with EMFILE and the connection stays
// queued; the listener backs off and takes it once descriptors are free again.
TEST_F(GuardTest, AcceptRetriesAfterRunningOutOfDescriptors) {
  const int port = start_primary().port();
  UniqueFd client(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));  // before the table fills

  struct LowDescriptorLimit {
    rlimit saved{};
    LowDescriptorLimit() {
      ::getrlimit(RLIMIT_NOFILE, &saved);
      rlimit low = saved;
      low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 256);
      ::setrlimit(RLIMIT_NOFILE, &low);
    }
    ~LowDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved); }
  };
  std::vector<UniqueFd> filler;
  {
    LowDescriptorLimit limit;
    for (int fd; (fd = ::dup(client.get())) >= 0;) filler.emplace_back(fd);
    ASSERT_EQ(errno, EMFILE);

    sockaddr_in a = loopback_addr(port);  // connect() needs no new descriptor
    ASSERT_EQ(::connect(client.get(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    send_all(client.get(), kWord);
    let_time_pass(300ms);  // the listener meets EMFILE meanwhile, and delivers nothing
    EXPECT_TRUE(sink.messages().empty());
    filler.clear();
  }
  ASSERT_TRUE(sink.wait_for(1));
  EXPECT_EQ(sink.messages(), std::vector<std::string>{kWord});
}

// Destroying the guard wakes the listener even while it waits for a silent
// client's bytes, closes that client and frees the port.
TEST_F(GuardTest, DestroyingTheGuardStopsTheListenerAndFreesThePort) {
  Options o;
  o.read_timeout = 60s;
  const int port = start_primary(o).port();
  const int before = open_fd_count();
  UniqueFd silent = connect_to(port);
  ASSERT_TRUE(wait_until([&] { return open_fd_count() >= before + 2; }, 5s)) << "the listener took no connection";

  auto stopped = std::async(std::launch::async, [&] { primary.reset(); });
  ASSERT_EQ(stopped.wait_for(5s), std::future_status::ready) << "stop waited for the client";
  EXPECT_NO_THROW(read_to_eof(silent.get(), 1s));

  SingleInstanceManager next(nullptr, start_options(port));
  EXPECT_EQ(next.take_port(), Role::Primary);
}

}  // namespace
}  // namespace orv
