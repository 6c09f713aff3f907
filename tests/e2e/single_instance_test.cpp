// One ticker per machine: the guard on 127.0.0.1:49360, with the real program.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <thread>

#include "support/e2e.hpp"
#include "support/wait.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kPort = 49360;

int loopback_socket(bool listening) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  // Without SO_REUSEADDR a bound socket blocks every other bind of the port,
  // listening or not.
  if (listening) {
    int one = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  }
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || (listening && listen(s, 5) != 0)) {
    close(s);
    return -1;
  }
  return s;
}

// Starts a connection and drops it at once, without waiting for it: a burst
// far beyond the listen backlog.
void burst(int count) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  for (int i = 0; i < count; ++i) {
    int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    if (i % 2) send(s, "x", 1, MSG_NOSIGNAL);
    close(s);
  }
}

// Connects, sends `bytes` (maybe none), and closes, with an optional reset.
void poke(const std::string& bytes, bool reset = false) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    if (!bytes.empty()) send(s, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (reset) {
      linger l{1, 0};
      setsockopt(s, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    }
  }
  close(s);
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
  poke(std::string(10 * 1024, 'A'));
  poke("activate_window");
  poke("", true);
  poke("ACTIVATE", true);
  // A client that connects and says nothing, held open while others come.
  int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(kPort);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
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
