// One ticker per machine: the guard on 127.0.0.1:49360, with the real program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kPort = 49360;

// The guard's address: 127.0.0.1:kPort.
sockaddr_in guard_address() {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return a;
}

int loopback_socket(bool listening) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // Without SO_REUSEADDR a bound socket blocks every other bind of the port,
  // listening or not.
  if (listening) {
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in a = guard_address();
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && listen(s, 5) != 0)) {
    close(s);
    return -1;
  }
  return s;
}

// Starts a connection and drops it at once, without waiting for it: a burst
// far beyond the listen backlog.
void burst(int count) {
  sockaddr_in a = guard_address();
  for (int i = 0; i < count; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    // Non-blocking: under way or done, either will do.
    (void)connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (i % 2) send(s, "x", 1, MSG_NOSIGNAL);
    close(s);
  }
}

// Connects, sends `bytes` (maybe none), and closes, with an optional reset.
void poke(const std::string& bytes, bool reset = false) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = guard_address();
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    if (!bytes.empty()) send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (reset) {
      linger l{1, 0};
      setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
  }
  close(s);
}

// Connections waiting in the guard's accept queue: the listening socket's
// receive queue in /proc/net/tcp. -1 when nothing listens on the port.
int accept_queue_length() {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  while (std::getline(in, line)) {
    // sl local_address rem_address st tx_queue:rx_queue ...
    std::istringstream fields(line);
    std::string sl, local, remote, state, queues;
    fields >> sl >> local >> remote >> state >> queues;
    if (local == "0100007F:C0D0" && state == "0A") {
      return static_cast<int>(std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16));
    }
  }
  return -1;
}

// Clients that connect and never send, each once the guard has taken the one
// before (its queue holds five; more would wait a second for their retry).
// Stops when the guard does not take one within `budget`.
std::vector<int> silent_clients(int count, std::chrono::milliseconds budget) {
  const auto deadline = std::chrono::steady_clock::now() + budget;
  std::vector<int> clients;
  sockaddr_in a = guard_address();
  for (int i = 0; i < count; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    (void)connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);  // non-blocking, as above
    clients.push_back(s);
    pollfd p{s, POLLOUT, 0};
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1 ||
        !wait_until([] { return accept_queue_length() == 0; }, left)) {
      break;
    }
  }
  return clients;
}

bool strip_mapped() { return window_mapped("Text Ticker"); }

// Hides the strip behind the ticker's back, as minimising it would.
void hide_strip(const RunningTicker& t) {
  xdo({"windowunmap", std::to_string(t.window.id)});
  ASSERT_TRUE(wait_until([] { return !strip_mapped(); }, 2s));
}

TEST(SecondStart, APortHeldButRefusingGivesTheConsoleLineAndStatusZero) {
  int holder = loopback_socket(false);  // bound, never listening: connections are refused
  // Connections of a recent run, still in TIME_WAIT, keep a plain bind from
  // taking the port for a minute; this test runs first for that reason.
  if (holder < 0) GTEST_SKIP() << "port 49360 still in TIME_WAIT from an earlier run";
  TempAppDir app;
  auto proc = app.start();
  ASSERT_EQ(proc->wait(5s), 0);
  EXPECT_NE(proc->out().find("Could not forward to primary instance: "), std::string::npos) << proc->out();
  close(holder);
  EXPECT_TRUE(find_windows("Text Ticker").empty());
}

TEST(SecondStart, BringsTheRunningStripForwardAndEndsAtOnce) {
  RunningTicker first;
  hide_strip(first);
  TempAppDir other;
  auto second = other.start();
  auto t0 = std::chrono::steady_clock::now();
  ASSERT_EQ(second->wait(5s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - t0, 1s);
  EXPECT_EQ(second->out().find("Starting Orvanta..."), std::string::npos) << second->out();
  EXPECT_FALSE(other.has_settings());
  EXPECT_TRUE(wait_until(strip_mapped, 2s));
  EXPECT_EQ(find_windows("Text Ticker").size(), 1u);
}

TEST(SecondStart, StillWorksAfterHostileClients) {
  RunningTicker first;
  poke("\xff\xfe garbage \x01\x02");
  poke(std::string(size_t{10} * 1024, 'A'));
  poke("activate_window");
  poke("", true);
  poke("ACTIVATE", true);
  // A client that connects and says nothing, held open while others come.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a = guard_address();
  ASSERT_EQ(connect(silent, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  poke("ACTI");
  close(silent);
  burst(1000);
  EXPECT_TRUE(first.proc->running());

  hide_strip(first);
  TempAppDir other;
  auto second = other.start();
  ASSERT_EQ(second->wait(10s), 0);
  EXPECT_TRUE(wait_until(strip_mapped, 5s));
}

// Connections that say nothing are served side by side with the rest: twenty
// of them, each allowed its 2 s, hold up neither the start after them nor its
// activation.
TEST(SecondStart, IsNotHeldUpBySilentClients) {
  RunningTicker first;
  std::vector<int> silent = silent_clients(25, 5s);
  const std::size_t taken = silent.size();
  hide_strip(first);
  TempAppDir other;
  auto second = other.start();
  const auto status = second->wait(5s);
  const bool came_forward = wait_until(strip_mapped, 1500ms);
  for (int s : silent) close(s);

  EXPECT_EQ(taken, 25u) << "the guard stopped taking connections";
  ASSERT_EQ(status, 0);
  EXPECT_EQ(second->out().find("Could not forward"), std::string::npos) << second->out();
  EXPECT_TRUE(came_forward) << "the activation waited behind the silent clients";
}

TEST(SecondStart, AForeignProgramOnThePortGetsTheMessageAndNoTickerStarts) {
  int holder = loopback_socket(true);
  ASSERT_GE(holder, 0) << "port 49360 is taken by something else";
  TempAppDir app;
  auto proc = app.start();
  ASSERT_EQ(proc->wait(5s), 0);
  int conn = accept(holder, nullptr, nullptr);
  ASSERT_GE(conn, 0);
  char buf[64];
  ssize_t n = recv(conn, buf, sizeof buf, MSG_WAITALL);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "ACTIVATE_WINDOW");
  close(conn);
  close(holder);
  EXPECT_TRUE(find_windows("Text Ticker").empty());
}

}  // namespace
}  // namespace orv::test
