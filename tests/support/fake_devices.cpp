/*
 * Runs a fake LED display in-process: an HTTP server thread answers as one of two firmwares, and
 * record() judges each display POST. Under the mutex a message is first counted, then ends as
 * exactly one entry, either in shown_ or in violations_, so the two together add up to messages_.
 * Tests poll through the locked accessors while server threads write. The Alpha sign has no server
 * here: parse_alpha_packets decodes bytes already captured and shares no state with the device.
 */
#include "support/fake_devices.hpp"

#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <stdexcept>

#include "support/wait.hpp"

namespace orv::test {

using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A colour as the firmware takes it: [r,g,b] of 0..255, or (AWTRIX) "#RRGGBB".
std::optional<std::string> color_of(const json& c, bool hex_allowed) {
  // The array form gives its numbers joined by commas, so [255,0,16] becomes "255,0,16". A
  // fraction, a value outside 0..255 or any other length gives nullopt.
  if (c.is_array() && c.size() == 3) {
    std::string out;
    for (const auto& v : c) {
      if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 255) return std::nullopt;
      out += (out.empty() ? "" : ",") + std::to_string(v.get<int>());
    }
    return out;
  }
  if (hex_allowed && c.is_string() && std::regex_match(c.get<std::string>(), std::regex("#[0-9A-Fa-f]{6}")))
    return c.get<std::string>();
  return std::nullopt;
}

}  // namespace

// The routes are registered before the thread starts listening, and the port is bound here so that
// port() is known on return. Waiting for is_running() means a test can connect at once.
FakeHttpDevice::FakeHttpDevice(Firmware firmware, std::string arch)
    : firmware_(firmware), arch_(std::move(arch)), server_(std::make_unique<httplib::Server>()) {
  server_->set_tcp_nodelay(true);
  // An idle kept-alive connection is dropped after one second, so it does not hold a server worker
  // for long.
  server_->set_keep_alive_timeout(1);
  if (firmware_ == Firmware::wled) {
    server_->Get("/json", [this](const httplib::Request&, httplib::Response& res) {
      {
        std::lock_guard lock(mutex_);
        ++info_requests_;
      }
      // The order matters: "Scrolling Text" must stay at index 3 (kScrollingTextIndex), and index
      // 2 is the effect reported as running (kFirstEffect).
      json effects = json::array({"Solid", "Blink", "Breathe", "Scrolling Text", "Wipe"});
      json doc = {{"state", {{"on", true}, {"bri", 128}, {"seg", json::array({{{"id", 0}, {"fx", kFirstEffect}}})}}},
                  {"info", {{"ver", "0.14.0"}, {"arch", arch_}}},
                  {"effects", effects},
                  {"palettes", json::array({"Default"})}};
      res.status = status_;
      res.set_content(doc.dump(), "application/json");
    });
    server_->Post("/json/state", [this](const httplib::Request& req, httplib::Response& res) {
      // Recorded before the reply is filled in, so a client that has its answer can rely on the
      // message being counted. A failing status_ does not keep the message from being recorded.
      record(req.body, req.get_header_value("Content-Type"), "");
      res.status = status_;
      res.set_content(R"({"success":true})", "application/json");
    });
  } else {
    server_->Post("/api/custom", [this](const httplib::Request& req, httplib::Response& res) {
      // A missing name becomes "(none)", which record() rejects as a wrong app name and which
      // stands apart from an empty one in the violation text.
      record(req.body, req.get_header_value("Content-Type"),
             req.has_param("name") ? req.get_param_value("name") : std::string("(none)"));
      res.status = status_;
      res.set_content("OK", "text/plain");
    });
  }
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("FakeHttpDevice: cannot bind");
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  if (!wait_until([this] { return server_->is_running(); }, 5000ms))
    throw std::runtime_error("FakeHttpDevice: server did not start");
}

FakeHttpDevice::~FakeHttpDevice() {
  // stop() makes listen_after_bind() return, so the join can finish. The handlers use this
  // object's members, so the thread has to end before those are destroyed.
  server_->stop();
  if (thread_.joinable()) thread_.join();
}

void FakeHttpDevice::record(const std::string& body, const std::string& content_type, const std::string& name) {
  std::lock_guard lock(mutex_);
  ++messages_;
  auto bad = [&](const std::string& why) { violations_.push_back(why + ": " + body); };
  DeviceShows shows{std::chrono::steady_clock::now(), "", "", -1};
  if (firmware_ == Firmware::awtrix) {
    if (name != "orvanta") return bad("app name " + name);
    // Tested after the name but before the content type: a delete must name our app, yet needs no
    // JSON header. It is stored as a cleared display, with empty text and effect -1.
    if (body.empty()) {  // "send an empty payload to delete the app"
      shown_.push_back(shows);
      return;
    }
    if (content_type != "application/json") return bad("content type " + content_type);
    // With exceptions turned off, malformed JSON gives a discarded value that is not an object, so
    // it ends as a violation instead of throwing in the handler.
    json doc = json::parse(body, nullptr, false);
    if (!doc.is_object() || !doc.contains("text") || !doc["text"].is_string()) return bad("no text");
    shows.text = doc["text"].get<std::string>();
    if (doc.contains("color")) {
      auto c = color_of(doc["color"], true);
      if (!c) return bad("bad color");
      shows.color = *c;
    }
    shown_.push_back(shows);
    return;
  }
  if (content_type != "application/json") return bad("content type " + content_type);
  json doc = json::parse(body, nullptr, false);
  // The order of these tests guards the indexing: seg[0] is touched only once seg is known to be a
  // non-empty array.
  if (!doc.is_object() || !doc.contains("seg") || !doc["seg"].is_array() || doc["seg"].empty() ||
      !doc["seg"][0].is_object())
    return bad("no segment array");
  const json& seg = doc["seg"][0];
  if (seg.contains("id") && (!seg["id"].is_number_integer() || seg["id"].get<int>() != 0)) return bad("not segment 0");
  if (!seg.contains("n") || !seg["n"].is_string()) return bad("no name");
  shows.text = seg["n"].get<std::string>();
  // rfind at position 0 is a prefix test, so "esp32-s3" gets 64 and "esp8266" gets 32. The limit
  // is in bytes, so a UTF-8 character may use up several; a name of exactly the limit passes.
  const size_t limit = arch_.rfind("esp32", 0) == 0 ? 64 : 32;  // WLED_MAX_SEGNAME_LEN
  if (shows.text.size() > limit) return bad("name longer than the firmware keeps");
  if (seg.contains("fx")) {
    if (!seg["fx"].is_number_integer()) return bad("fx not an id");
    shows.effect = seg["fx"].get<int>();
  }
  if (seg.contains("col")) {
    if (!seg["col"].is_array() || seg["col"].empty()) return bad("col not an array of colours");
    // Only the first colour is checked and kept, and only as an array, since hex strings are not
    // allowed here.
    auto c = color_of(seg["col"][0], false);
    if (!c) return bad("bad first colour");
    shows.color = *c;
  }
  shown_.push_back(shows);
}

std::vector<DeviceShows> FakeHttpDevice::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

size_t FakeHttpDevice::messages() const {
  std::lock_guard lock(mutex_);
  return messages_;
}

size_t FakeHttpDevice::info_requests() const {
  std::lock_guard lock(mutex_);
  return info_requests_;
}

std::vector<std::string> FakeHttpDevice::violations() const {
  std::lock_guard lock(mutex_);
  return violations_;
}

bool FakeHttpDevice::wait_for(size_t n, std::chrono::milliseconds timeout) const {
  // Counts rejected messages too. messages() takes the mutex on each poll, so the caller must not
  // hold it.
  return wait_until([&] { return messages() >= n; }, timeout);
}

std::vector<AlphaPacket> parse_alpha_packets(const std::string& bytes, std::string* garbage) {
  std::vector<AlphaPacket> out;
  size_t i = 0;
  auto junk = [&](char c) {
    if (garbage) *garbage += c;
  };
  while (i < bytes.size()) {
    if (bytes[i] == '\0') {
      ++i;
      continue;
    }
    if (bytes[i] != '\x01') {
      junk(bytes[i++]);
      continue;
    }
    // Without an EOT the packet is incomplete, so everything left goes to garbage and parsing
    // ends.
    const size_t eot = bytes.find('\x04', i);
    if (eot == std::string::npos) {
      if (garbage) *garbage += bytes.substr(i);
      break;
    }
    const std::string p = bytes.substr(i, eot - i);  // SOH ... checksum
    i = eot + 1;
    // SOH type(1) address(2) STX command(1) label(1) ESC position mode text ETX checksum(4)
    const size_t stx = p.find('\x02');
    const size_t etx = p.rfind('\x03');
    // Offsets count from SOH, with EOT already cut off. For SOH Z00 STX AA ESC, space, a, Hi, ETX
    // and four digits, stx is 4, etx is 12 and the size is 17, so etx + 5 fits and the text is the
    // 2 bytes from offset 10. The npos test must precede the arithmetic on etx.
    if (stx != 4 || etx == std::string::npos || etx + 5 != p.size() || etx < stx + 6) {
      if (garbage) *garbage += p;
      continue;
    }
    AlphaPacket a;
    a.type_code = p.substr(1, 1);
    a.address = p.substr(2, 2);
    a.command = p.substr(stx + 1, 1);
    a.label = p[stx + 2];
    if (p[stx + 3] == '\x1b') {
      a.position = p[stx + 4];
      a.mode = p[stx + 5];
      a.text = p.substr(stx + 6, etx - stx - 6);
    } else {
      a.text = p.substr(stx + 3, etx - stx - 3);
    }
    unsigned sum = 0;
    // The sum runs from STX to ETX inclusive; the cast keeps bytes above 0x7f from counting as
    // negative. The example packet with text "Hi" sums to 468, which is "01D4". A mismatch only
    // clears checksum_ok, and the packet is still returned.
    for (size_t k = stx; k <= etx; ++k) sum += static_cast<unsigned char>(p[k]);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", sum & 0xffff);
    a.checksum_ok = p.substr(etx + 1, 4) == hex;
    out.push_back(a);
  }
  return out;
}

}  // namespace orv::test
