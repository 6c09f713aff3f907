// Deliveries to network and Android displays: the HTTP message, the raw line
// as fallback or alone, and every way a delivery can fail without a trace.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>

#include "led_fixture.hpp"

namespace orv::led {
namespace {

using namespace std::chrono_literals;

using test::FakeHttpDisplay;
using test::FakeTcpDisplay;

// Sends texts through a link to displays on this machine and checks what arrives: parsed requests
// with FakeHttpDisplay, the bytes of each connection with FakeTcpDisplay. A delivery is a POST
// first, and a raw "TEXT:" line on a second connection only if that exchange fails; with
// REQUESTS_AVAILABLE off, the raw line goes alone. The flag is global and takes effect from one
// delivery to the next, so tests switch it on a live link and TearDown restores it. Tests that
// read raw bytes first wait for the connections to end. Apart from the slow-display test, texts go
// through deliver, which waits for each to finish.
class NetworkDelivery : public LedTest {};

TEST_F(NetworkDelivery, PostsJsonToDisplayPathWithTheConfiguredColour) {
  FakeHttpDisplay display;
  LedLink link;
  deliver(link, "Hello \xE2\x9C\x93", network(display.port(), "127.0.0.1", "#ff9500"));
  deliver(link, "Hello", network(display.port(), "127.0.0.1", "red"));

  auto got = display.requests();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].path, "/display");
  EXPECT_EQ(got[0].content_type, "application/json");
  // The whole body is compared, which fixes the key order, the absence of spaces and the unescaped
  // UTF-8.
  EXPECT_EQ(got[0].body, "{\"text\":\"Hello \xE2\x9C\x93\",\"color\":\"#ff9500\"}");
  EXPECT_EQ(got[1].body, R"({"text":"Hello","color":"red"})");
}

TEST_F(NetworkDelivery, AndroidDisplaysGetTheSameMessage) {
  FakeHttpDisplay display;
  LedLink link;
  LedConfig config = network(display.port());
  config.kind = Kind::android;
  deliver(link, "Hi", config);
  // Stops the test here if nothing arrived, since the next line reads element 0.
  ASSERT_EQ(display.count(), 1u);
  EXPECT_EQ(display.requests()[0].body, R"({"text":"Hi","color":"white"})");
}

TEST_F(NetworkDelivery, LongTextIsPostedWithoutWaitingForContinue) {
  // curl makes bodies over 1 MiB wait for "100 Continue", which small
  // displays never send: the body would come late or not at all.
  FakeTcpDisplay display(FakeTcpDisplay::Mode::http_once,
                         "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
  LedLink link;
  // 2 << 20 is 2,097,152 bytes, twice the size from which curl would ask for "100 Continue".
  std::string text(2 << 20, 'x');
  deliver(link, text, network(display.port()));
  ASSERT_TRUE(display.wait_for_connections(1, 2s));
  auto got = display.connections();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].find("Expect:"), std::string::npos);
  // Finding the complete body shows that all 2 MiB arrived, not just the headers and a first part.
  EXPECT_NE(got[0].find(http_body(text, "white")), std::string::npos);
}

// What a display does with the HTTP request, and whether the raw line must
// follow on a connection of its own.
struct ExchangeCase {
  const char* name;
  FakeTcpDisplay::Mode mode;
  // What the display answers in http_once mode; when empty, it hangs up without a reply.
  std::string reply;
  bool raw_follows;
  friend void PrintTo(const ExchangeCase& c, std::ostream* os) { *os << c.name; }
};

class HttpExchange : public LedTest, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(HttpExchange, RawLineFollowsOnlyAFailedExchange) {
  const auto& c = GetParam();
  FakeTcpDisplay display(c.mode, c.reply);
  LedLink link;
  // The literal is split before the "e" because a hex escape takes in every hex digit after it:
  // "\x9Fe" would be read as one escape.
  deliver(link,
          "Gr\xC3\xBC\xC3\x9F"
          "e",
          network(display.port()));

  // A failed exchange leaves two connections, the POST and the raw line; a completed one leaves
  // only the POST.
  size_t expected = c.raw_follows ? 2 : 1;
  ASSERT_TRUE(display.wait_for_connections(expected, 3s));
  auto got = display.connections();
  ASSERT_EQ(got.size(), expected);
  // accepted() also counts a connection that is still open, so it catches a surplus one that
  // connections() does not list yet.
  EXPECT_EQ(display.accepted(), static_cast<int>(expected));
  // Searched for, not taken by index, so the test does not depend on the order in which the
  // display records its connections.
  auto http = std::find_if(got.begin(), got.end(), [](auto& s) { return s.rfind("POST /display ", 0) == 0; });
  ASSERT_NE(http, got.end());
  EXPECT_NE(http->find(R"("color":"white")"), std::string::npos);
  if (c.raw_follows) {
    // Counts whole-string matches: the raw connection must hold the prefix, the text and one
    // newline, and nothing else.
    EXPECT_EQ(std::count(got.begin(), got.end(),
                         "TEXT:Gr\xC3\xBC\xC3\x9F"
                         "e\n"),
              1);
  }
}

INSTANTIATE_TEST_SUITE_P(Led, HttpExchange,
                         ::testing::ValuesIn(std::vector<ExchangeCase>{
                             {"ok_reply", FakeTcpDisplay::Mode::http_once,
                              "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", false},
                             // Any reply counts as delivered, an error status too.
                             {"error_reply", FakeTcpDisplay::Mode::http_once,
                              "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\nConnection: close\r\n\r\n",
                              false},
                             {"hang_up_without_reply", FakeTcpDisplay::Mode::http_once, "", true},
                             {"reply_not_http", FakeTcpDisplay::Mode::http_once, "OK\n", true},
                             // Reads the request and never answers: the reply time-out.
                             {"no_reply", FakeTcpDisplay::Mode::record, "", true},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST_F(NetworkDelivery, WithoutHttpClientOnlyTheRawLineIsSent) {
  capabilities().REQUESTS_AVAILABLE = false;
  FakeTcpDisplay display(FakeTcpDisplay::Mode::record);
  LedLink link;
  // Three characters of three bytes each, with a space between; they must come through unchanged
  // between "TEXT:" and the newline.
  deliver(link, "\xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93", network(display.port()));
  ASSERT_TRUE(display.wait_for_connections(1, 2s));
  EXPECT_EQ(display.connections(), std::vector<std::string>{"TEXT:\xE6\x97\xA5\xE6\x9C\xAC \xE2\x9C\x93\n"});
  // A single connection shows that no HTTP attempt came before the raw line.
  EXPECT_EQ(display.accepted(), 1);
}

TEST_F(NetworkDelivery, EmptyTextOrEmptyAddressSendsNothing) {
  FakeTcpDisplay display(FakeTcpDisplay::Mode::record);
  LedLink link;
  deliver(link, "", network(display.port()));
  // The port is a listening one, so only the empty address can keep this text from being sent.
  LedConfig no_address = network(display.port(), "");
  deliver(link, "text", no_address);
  capabilities().REQUESTS_AVAILABLE = false;
  // Empty text is tried again without the HTTP client, because the raw line alone would otherwise
  // go out as "TEXT:\n".
  deliver(link, "", network(display.port()));
  test::let_time_pass(50ms);  // for a connection that must not come
  EXPECT_EQ(display.accepted(), 0);
}

// Addresses as the user may enter them: IPv6 literals bare or bracketed, and
// host names, over HTTP and as raw lines.
struct AddressCase {
  const char* name;
  // The address as entered, while bind is where the display listens. A URL needs an IPv6 literal
  // in brackets and a socket lookup needs it without, so both spellings have to work on both
  // paths.
  std::string ip;
  std::string bind;
  bool http;
  friend void PrintTo(const AddressCase& c, std::ostream* os) { *os << c.name; }
};

class Addresses : public LedTest, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(Addresses, ReachTheDisplay) {
  const auto& c = GetParam();
  // Only the rows bound to ::1 are skipped; the host-name rows run without IPv6 too.
  if (c.bind == "::1" && !test::ipv6_loopback_available()) {
    GTEST_SKIP() << "no IPv6 loopback";
  }
  if (c.http) {
    FakeHttpDisplay display(200, 0ms, c.bind);
    LedLink link;
    deliver(link, "v6", network(display.port(), c.ip));
    ASSERT_EQ(display.count(), 1u);
    EXPECT_EQ(display.requests()[0].body, R"({"text":"v6","color":"white"})");
  } else {
    capabilities().REQUESTS_AVAILABLE = false;
    FakeTcpDisplay display(FakeTcpDisplay::Mode::record, "", c.bind);
    LedLink link;
    deliver(link, "v6", network(display.port(), c.ip));
    ASSERT_TRUE(display.wait_for_connections(1, 2s));
    EXPECT_EQ(display.connections(), std::vector<std::string>{"TEXT:v6\n"});
  }
}

INSTANTIATE_TEST_SUITE_P(Led, Addresses,
                         ::testing::ValuesIn(std::vector<AddressCase>{
                             {"http_ipv6_bare", "::1", "::1", true},
                             {"http_ipv6_bracketed", "[::1]", "::1", true},
                             {"http_host_name", "localhost", "127.0.0.1", true},
                             {"raw_ipv6_bare", "::1", "::1", false},
                             {"raw_ipv6_bracketed", "[::1]", "::1", false},
                             {"raw_host_name", "localhost", "127.0.0.1", false},
                         }),
                         [](const auto& info) { return info.param.name; });

// Ports outside 1-65535 must fail before any connection: glibc would wrap
// 70000 to 4464 and 131071 to 65535. A guard listens on the wrapped port.
struct BadPortCase {
  const char* name;
  long long port;
  // The port modulo 65536: 70000 - 65536 = 4464 and 131071 - 65536 = 65535. 65536 itself wraps to
  // 0, on which nothing can listen, so it has no guard.
  int wrapped;  // 0: no guard
  friend void PrintTo(const BadPortCase& c, std::ostream* os) { *os << c.name; }
};

class BadPorts : public LedTest, public ::testing::WithParamInterface<BadPortCase> {};

TEST_P(BadPorts, FailWithoutAnyConnection) {
  const auto& c = GetParam();
  std::unique_ptr<FakeTcpDisplay> guard;
  if (c.wrapped) {
    try {
      // The guard needs one fixed port, which another program may hold. That says nothing about
      // the link, so the case is skipped and not failed.
      guard = std::make_unique<FakeTcpDisplay>(FakeTcpDisplay::Mode::record, "", "127.0.0.1", c.wrapped);
    } catch (const std::exception& e) {
      GTEST_SKIP() << "guard port busy: " << e.what();
    }
  }
  LedLink link;
  deliver(link, "x", network(c.port));
  capabilities().REQUESTS_AVAILABLE = false;
  // The same port again as a raw line alone: HTTP and plain sockets take the port by different
  // routes, and both must refuse it.
  deliver(link, "x", network(c.port));
  test::let_time_pass(50ms);  // for a connection that must not come
  // Rows without a guard still require that both deliveries finish, which deliver asserts.
  if (guard) {
    EXPECT_EQ(guard->accepted(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Led, BadPorts,
                         ::testing::ValuesIn(std::vector<BadPortCase>{
                             {"p70000", 70000, 4464},
                             {"p131071", 131071, 65535},
                             {"p65536", 65536, 0},
                             {"p0", 0, 0},
                             {"minus_one", -1, 0},
                         }),
                         [](const auto& info) { return info.param.name; });

// Failed deliveries are silent and leave the link working: the next delivery
// to a good display arrives.
struct FailingCase {
  const char* name;
  std::string ip;
  // When false, the delivery goes to the good display's port, so the address alone makes it fail.
  bool refused_port;
  friend void PrintTo(const FailingCase& c, std::ostream* os) { *os << c.name; }
};

class FailedDeliveries : public LedTest, public ::testing::WithParamInterface<FailingCase> {};

TEST_P(FailedDeliveries, LeaveTheLinkWorking) {
  const auto& c = GetParam();
  FakeHttpDisplay good;
  LedLink link;
  int port = c.refused_port ? test::refused_port() : good.port();
  deliver(link, "lost", network(port, c.ip));
  deliver(link, "found", network(good.port()));
  // Exactly one request: "found" arrived, and "lost" did not reach the good display by another
  // way.
  ASSERT_EQ(good.count(), 1u);
  EXPECT_EQ(good.requests()[0].body, R"({"text":"found","color":"white"})");
}

INSTANTIATE_TEST_SUITE_P(Led, FailedDeliveries,
                         ::testing::ValuesIn(std::vector<FailingCase>{
                             {"refused", "127.0.0.1", true},
                             {"unresolvable_host", "no-such-display.invalid", false},
                             {"unusable_address", "127.0.0.1/x", false},
                         }),
                         [](const auto& info) { return info.param.name; });

TEST_F(NetworkDelivery, SlowDisplayGetsTheNewestTextNotABacklog) {
  // Each reply takes 150 ms. The 40 texts are spread over about 400 ms, so roughly four get
  // through: 0, then whichever is newest each time the display is free, and at the end 39.
  FakeHttpDisplay display(200, 150ms);
  LedLink link;
  const int n = 40;
  for (int i = 0; i < n; ++i) {
    // send and not deliver: a text still waiting must be replaceable by the next one.
    link.send(std::to_string(i), network(display.port()));
    test::let_time_pass(10ms);  // texts arrive over time, faster than the display takes them
  }
  ASSERT_TRUE(link.wait_idle(5s));

  std::vector<int> got;
  for (const auto& r : display.requests()) {
    // Turned back into numbers, because as strings "10" would sort before "9".
    got.push_back(std::stoi(nlohmann::json::parse(r.body).at("text").get<std::string>()));
  }
  ASSERT_FALSE(got.empty());
  // The worker is idle when the first text comes and has 10 ms to take it before the second could
  // replace it.
  EXPECT_EQ(got.front(), 0);
  EXPECT_EQ(got.back(), n - 1) << "the last text must always arrive";
  // is_sorted lets equal neighbours pass and adjacent_find rules them out; together they demand
  // strictly rising numbers.
  EXPECT_TRUE(std::is_sorted(got.begin(), got.end()) && std::adjacent_find(got.begin(), got.end()) == got.end())
      << "texts arrive in order, none twice";
  // Fewer than 20 of 40 leaves ample room above the expected four for a slow machine.
  EXPECT_LT(got.size(), static_cast<size_t>(n) / 2) << "superseded texts must be skipped";
}

// Nothing stays open between deliveries: each makes a connection of its own,
// also to a display that would keep one open, and closes it.
TEST_F(NetworkDelivery, EveryDeliveryMakesAConnectionOfItsOwn) {
  // The reply has a length and no "Connection: close", so the client knows where it ends and the
  // display leaves the connection open. It is up to the link to close it.
  FakeTcpDisplay display(FakeTcpDisplay::Mode::http_keep_alive, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  LedLink link;
  deliver(link, "first", network(display.port()));  // sets up curl's own descriptors
  ASSERT_TRUE(display.wait_for_connections(1, 2s)) << "the connection stayed open";
  // The baseline is taken after the first connection has ended, so it holds curl's lasting
  // descriptors but not that connection's.
  const int before = test::open_fd_count();

  constexpr int kDeliveries = 60;
  for (int i = 0; i < kDeliveries; ++i) deliver(link, "text " + std::to_string(i), network(display.port()));
  // 61 connections: the first delivery and the 60 of the loop.
  ASSERT_TRUE(display.wait_for_connections(kDeliveries + 1, 5s))
      << display.connections().size() << " connections closed, " << display.accepted() << " accepted";
  EXPECT_EQ(display.accepted(), kDeliveries + 1);
  for (const std::string& conn : display.connections()) {
    size_t posts = 0;
    // Searching on from at + 1 finds further requests in the same connection; a reused connection
    // would count 2 or more.
    for (size_t at = conn.find("POST /display "); at != std::string::npos; at = conn.find("POST /display ", at + 1)) {
      ++posts;
    }
    EXPECT_EQ(posts, 1u) << conn;
    EXPECT_NE(conn.find("\r\nConnection: close\r\n"), std::string::npos) << conn;
  }
  // One descriptor left behind per delivery would show as 60 more than before.
  EXPECT_EQ(test::open_fd_count(), before);
}

TEST_F(NetworkDelivery, FailedDeliveriesLeakNoDescriptors) {
  FakeTcpDisplay hang_up(FakeTcpDisplay::Mode::http_once);
  test::StalledListener stalled;
  int refused = test::refused_port();
  LedLink link;
  // One round of five failures: refused, port out of range, unknown host, hang-up, and a connect
  // that times out.
  auto batch = [&] {
    // Needed on each round, because the round before ends with the flag off.
    capabilities().REQUESTS_AVAILABLE = true;
    deliver(link, "x", network(refused));
    deliver(link, "x", network(70000));
    deliver(link, "x", network(8080, "no-such-display.invalid"));
    deliver(link, "x", network(hang_up.port()));  // HTTP fails, raw line follows
    capabilities().REQUESTS_AVAILABLE = false;
    deliver(link, "x", network(stalled.port()));  // connect times out
  };
  batch();  // the first HTTP delivery sets up curl's own descriptors
  // Each round makes two connections to hang_up, the POST and the raw line: 2 after the first
  // round, 6 after the third. Waiting for them to end keeps their descriptors out of the count.
  ASSERT_TRUE(hang_up.wait_for_connections(2, 2s));
  int before = test::open_fd_count();
  // Two more rounds after the baseline, so a leak in any of the five failures raises the final
  // count.
  batch();
  batch();
  ASSERT_TRUE(hang_up.wait_for_connections(6, 2s));
  EXPECT_EQ(test::open_fd_count(), before);
}

}  // namespace
}  // namespace orv::led
