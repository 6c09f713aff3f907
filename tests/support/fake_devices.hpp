#pragma once
// Fake devices that speak the device protocols as their firmware documents
// them, on real sockets (cpp-httplib in-process): a WLED (JSON API) and an
// AWTRIX 3 (HTTP API). Each checks what it gets against the documentation and
// records it; what does not conform is recorded as a violation. The Alpha
// sign is a decoder of its packets, for bytes read from a pty or a TCP fake.
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace orv::test {

// What a device showed, message by message.
struct DeviceShows {
  std::chrono::steady_clock::time_point at;
  std::string text;   // WLED: the segment's name; AWTRIX: "text"; empty: cleared
  std::string color;  // "r,g,b" (WLED, AWTRIX array) or "#RRGGBB" (AWTRIX string)
  int effect = -1;    // WLED: the segment's "fx" (-1: none given)
};

class FakeHttpDevice {
 public:
  enum class Firmware { wled, awtrix };
  // A WLED lists "Scrolling Text" at index kScrollingTextIndex of its effects
  // (not at the usual 122: the client must look it up) and its first segment
  // runs effect kFirstEffect before us.
  static constexpr int kScrollingTextIndex = 3;
  static constexpr int kFirstEffect = 2;

  explicit FakeHttpDevice(Firmware firmware, std::string arch = "esp8266");
  ~FakeHttpDevice();
  int port() const { return port_; }
  // What the device answers from now on (200, or 500 for a failing one).
  void set_status(int status) { status_ = status; }

  std::vector<DeviceShows> shown() const;  // the messages that changed what it shows
  size_t messages() const;                 // POSTs to the display's path, all of them
  size_t info_requests() const;            // WLED: GET /json
  std::vector<std::string> violations() const;
  bool wait_for(size_t n, std::chrono::milliseconds timeout) const;  // n messages

 private:
  void record(const std::string& body, const std::string& content_type, const std::string& query_name);
  Firmware firmware_;
  std::string arch_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<int> status_{200};
  mutable std::mutex mutex_;
  size_t messages_ = 0;
  size_t info_requests_ = 0;
  std::vector<DeviceShows> shown_;
  std::vector<std::string> violations_;
};

// One Alpha sign packet as the protocol defines it.
struct AlphaPacket {
  std::string type_code;  // "Z": all signs
  std::string address;    // "00": broadcast
  std::string command;    // "A": write TEXT file
  char label = 0;         // 'A'
  char position = 0;      // ' ': middle line
  char mode = 0;          // 'a': rotate
  std::string text;
  bool checksum_ok = false;
};

// The packets in `bytes` (NULs between them skipped). Bytes that form no
// packet are reported in `garbage`.
std::vector<AlphaPacket> parse_alpha_packets(const std::string& bytes, std::string* garbage = nullptr);

}  // namespace orv::test
