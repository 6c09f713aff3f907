/*
 * Redirects standard output into a temporary file and reads it back while the ticker's event loop
 * runs, so that tests can wait on console lines or pty bytes. A test starts a ticker from the
 * settings JSON built here, then pumps events until a condition on the collected text holds. The
 * redirect and the capability flags are shared state, so both are put back when their owner ends.
 */
#include "led_ticker_fixture.hpp"

#include <fcntl.h>
#include <tcl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <thread>

namespace orv::test {

ConsoleCapture::ConsoleCapture() {
  // Text buffered before the redirect has to go to the real output, not into the capture.
  std::fflush(stdout);
  char path[] = "/tmp/orvanta-console-XXXXXX";
  file_ = ::mkstemp(path);
  ::unlink(path);
  saved_ = ::dup(STDOUT_FILENO);
  ::dup2(file_, STDOUT_FILENO);
}

ConsoleCapture::~ConsoleCapture() {
  // The flush comes before the switch back, so that buffered lines still reach the file and are
  // replayed below in order.
  std::fflush(stdout);
  ::dup2(saved_, STDOUT_FILENO);
  ::close(saved_);
  std::string all;
  char buf[4096];
  ssize_t n;
  for (off_t at = 0; (n = ::pread(file_, buf, sizeof buf, at)) > 0; at += n) all.append(buf, static_cast<size_t>(n));
  ::close(file_);
  std::fwrite(all.data(), 1, all.size(), stdout);
  std::fflush(stdout);
}

std::vector<std::string> ConsoleCapture::lines() const {
  std::string all;
  char buf[4096];
  ssize_t n;
  // pread leaves the file offset alone. The redirected stdout shares that offset, so moving it
  // would make later output land in the wrong place.
  for (off_t at = 0; (n = ::pread(file_, buf, sizeof buf, at)) > 0; at += n) all.append(buf, static_cast<size_t>(n));
  std::vector<std::string> out;
  std::istringstream in(all);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool ConsoleCapture::has(const std::string& line) const {
  for (const auto& l : lines())
    if (l == line) return true;
  return false;
}

std::vector<std::string> ConsoleCapture::starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& l : lines())
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

void LedTickerTest::SetUp() {
  TickerTest::SetUp();
  saved_caps_ = capabilities();
  capabilities().SERIAL_AVAILABLE = true;
  capabilities().REQUESTS_AVAILABLE = true;
}

void LedTickerTest::TearDown() {
  TickerTest::TearDown();
  capabilities() = saved_caps_;
}

// The text goes in as it stands, so a caller must escape quotes and backslashes for JSON first.
std::string LedTickerTest::led_settings(const std::string& type, int port, bool enabled, const std::string& text) {
  return R"({"text_content": ")" + text + R"(", "led_enabled": )" + (enabled ? "true" : "false") +
         R"(, "led_type": ")" + type + R"(", "led_ip": "127.0.0.1", "led_port_num": )" + std::to_string(port) + "}";
}

bool LedTickerTest::pump_for_line(const ConsoleCapture& console, const std::string& line, int timeout_ms) {
  return pump_until([&] { return console.has(line); }, timeout_ms);
}

std::string LedTickerTest::pump_reading(Pty& pty, const std::function<bool(const std::string&)>& pred, int timeout_ms) {
  std::string got;
  pump_until(
      [&] {
        got += pty.read_all(std::chrono::milliseconds(0));
        return pred(got);
      },
      timeout_ms);
  return got;
}

std::string LedTickerTest::dialog(const std::string& title) {
  auto found = toplevels_titled(title);
  // An expectation does not stop the function, so with no match it goes on and returns an empty
  // path.
  EXPECT_EQ(found.size(), 1u) << title;
  return found.empty() ? std::string() : found.front();
}

void LedTickerTest::save(const std::string& window) { tk->call({window + ".save", "invoke"}); }

std::string LedTickerTest::save_address_dialog(bool android, const std::string& ip, const std::string& port) {
  if (android)
    ticker->led().setup_android_led();
  else
    ticker->led().setup_network_led();
  std::string w = dialog(android ? "Setup Android LED" : "Setup Network LED");
  type_into(w + ".ip", ip);
  type_into(w + ".port", port);
  save(w);
  return w;
}

}  // namespace orv::test
