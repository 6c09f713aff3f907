#pragma once
// The logo's GUI tests: pictures written for each test (ImageMagick, or byte
// by byte for what it refuses to make), a ticker with a logo, and a snapshot
// of everything a failed placement must leave alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "settings/settings_codec.hpp"
#include "support/pictures.hpp"
#include "support/process.hpp"
#include "support/ticker_fixture.hpp"

namespace orv::test {

// A real, complete 8-bit greyscale PNG of w x h black pixels, its pixel data
// deflated by hand (one literal, then matches of 258 bytes at distance 1:
// 13 bits each), so that even 20000 x 20000 takes a few hundred kilobytes
// and no time to write.
inline std::string black_png(const TempDir& dir, const std::string& name, uint32_t w, uint32_t h) {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  auto crc = [&](const std::string& bytes) {
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
  };
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };

  // Fixed-Huffman deflate, bits packed from the least significant end;
  // Huffman codes go most significant bit first.
  std::string deflated;
  uint32_t acc = 0;
  int nbits = 0;
  auto bits = [&](uint32_t value, int n) {
    acc |= value << nbits;
    nbits += n;
    while (nbits >= 8) {
      deflated.push_back(static_cast<char>(acc & 0xFF));
      acc >>= 8;
      nbits -= 8;
    }
  };
  auto code = [&](uint32_t c, int n) {
    for (int i = n - 1; i >= 0; --i) bits((c >> i) & 1, 1);
  };
  const uint64_t total = static_cast<uint64_t>(h) * (w + 1);  // a filter byte per row, all zero
  bits(1, 1);                                                 // the last block
  bits(1, 2);                                                 // fixed codes
  code(0x30, 8);                                              // literal 0
  uint64_t left = total - 1;
  for (; left >= 258; left -= 258) {
    code(0xC5, 8);  // length 258
    code(0, 5);     // distance 1
  }
  for (; left > 0; --left) code(0x30, 8);
  code(0, 7);  // end of block
  if (nbits > 0) bits(0, 8 - nbits);
  const uint32_t adler = static_cast<uint32_t>((total % 65521) << 16 | 1);  // all bytes zero
  const std::string zlib = std::string("\x78\x01", 2) + deflated + be32(adler);

  const std::string ihdr = be32(w) + be32(h) + std::string("\x08\x00\x00\x00\x00", 5);
  const std::string png =
      std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", zlib) + chunk("IEND", "");
  std::string path = (dir / name).string();
  write_file(path, png);
  return path;
}

inline bool near(const std::vector<int>& rgb, int r, int g, int b, int tolerance) {
  return rgb.size() == 3 && std::abs(rgb[0] - r) <= tolerance && std::abs(rgb[1] - g) <= tolerance &&
         std::abs(rgb[2] - b) <= tolerance;
}

// The process's resident memory, from /proc/self/statm.
inline long resident_kib() {
  std::ifstream f("/proc/self/statm");
  long size = 0, resident = 0;
  f >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

class LogoTest : public TickerTest {
 protected:
  // A ticker whose settings name the logo at `path`, plus the extra members
  // in `more` (a JSON fragment starting with a comma, or empty).
  TextTicker& ticker_with_logo(const std::string& path, const std::string& more = "") {
    return make_ticker("{\"logo_path\": " + settings::quote(path) + more + "}");
  }

  std::vector<std::string> canvas_items() {
    std::vector<std::string> out;
    for (const auto& o : tk->call({ticker->strip().canvas, "find", "all"}).elements()) out.push_back(o.str());
    return out;
  }
  int stack_index(int item) {
    auto items = canvas_items();
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == std::to_string(item)) return static_cast<int>(i);
    return -1;
  }
  bool item_exists(int item) { return !tk->call({ticker->strip().canvas, "type", item}).empty(); }
  int image_count() { return static_cast<int>(tk->call({"image", "names"}).elements().size()); }
  // A pixel of a photo image: r, g, b.
  std::vector<int> photo_pixel(const tk::Obj& photo, int x, int y) {
    std::vector<int> out;
    for (const auto& o : tk->call({photo, "get", x, y}).elements()) out.push_back(o.as_int());
    return out;
  }
  // The photo image an item shows.
  std::string item_image(int item) { return itemcget(item, "-image"); }
  // How many photos the roll's copies show (each copy owns one).
  size_t roll_images() {
    std::set<std::string> names;
    for (int item : ticker->logo().roll_items()) names.insert(item_image(item));
    return names.size();
  }

  // Everything a failed placement must leave exactly as it was.
  struct Snapshot {
    std::optional<int> logo_id, clip;
    std::string photo, shown;
    int logo_x = 0, logo_width = 0;
    std::vector<uint8_t> source;
    std::vector<std::string> items;
    std::vector<double> logo_coords, clip_coords;
    bool scroll_active = false;
    RollState scroll_state = RollState::stopped;
    size_t instances = 0, images = 0;
    bool roll_pending = false, spin_start_pending = false;
    std::string state;
    bool operator==(const Snapshot&) const = default;
  };
  Snapshot snapshot() {
    Logo& l = ticker->logo();
    Snapshot s;
    s.logo_id = l.logo_id();
    s.clip = l.logo_clip_rect();
    s.photo = l.photo() ? l.photo()->name().str() : "";
    s.logo_x = l.logo_x();
    s.logo_width = l.logo_width();
    if (l.logo_original_image()) s.source = l.logo_original_image()->pixels;
    s.items = canvas_items();
    if (l.logo_id()) {
      s.logo_coords = coords(*l.logo_id());
      s.shown = item_image(*l.logo_id());
      s.state = itemcget(*l.logo_id(), "-state");
    }
    if (l.logo_clip_rect()) s.clip_coords = coords(*l.logo_clip_rect());
    s.scroll_active = l.logo_scroll_active();
    s.scroll_state = l.logo_scroll_state();
    s.instances = l.roll_items().size();
    s.images = roll_images();
    s.roll_pending = l.roll_step_pending();
    s.spin_start_pending = l.spin_start_pending();
    return s;
  }
};

}  // namespace orv::test
