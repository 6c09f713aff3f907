/*
 * Reads picture sizes from PNG, JPEG, BMP and ICO headers and estimates the memory a decoder would
 * fill. sniff() names the format, and each format's reader calls it again, so data of another kind
 * yields no facts. BMP files and bitmap icon entries share dib_facts(), while an icon entry that
 * holds a PNG goes through png_facts(). The resulting Facts are what affordable() judges.
 */
#include "vips_module/image_probe.hpp"

#include <cstdlib>
#include <initializer_list>
#include <limits>

namespace orv::images::probe {
namespace {

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// These readers check no bounds: the caller must have tested the range. The casts keep bytes from
// 0x80 up from being sign-extended.
uint32_t le16(std::string_view d, size_t at) {
  return static_cast<uint8_t>(d[at]) | static_cast<uint8_t>(d[at + 1]) << 8;
}
uint32_t le32(std::string_view d, size_t at) { return le16(d, at) | le16(d, at + 2) << 16; }
uint32_t be16(std::string_view d, size_t at) {
  return static_cast<uint8_t>(d[at]) << 8 | static_cast<uint8_t>(d[at + 1]);
}
uint32_t be32(std::string_view d, size_t at) { return be16(d, at) << 16 | be16(d, at + 2); }

// Subtracts rather than testing at + n, which could wrap around.
bool has(std::string_view d, size_t at, size_t n) { return at <= d.size() && n <= d.size() - at; }

// Header sizes reach 2^32, so products of them saturate instead of overflowing.
int64_t product(std::initializer_list<int64_t> factors) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  int64_t p = 1;
  for (int64_t f : factors) {
    // Dividing first finds the overflow before it happens. A width and height of 4294967295 would
    // give about 1.8e19, above the int64 limit of about 9.2e18, so the limit itself is returned
    // and affordable() refuses it.
    if (f != 0 && p > kMax / f) return kMax;
    p *= f;
  }
  return p;
}

// A bitmap info header as BMP files and icon entries carry it, at `at`.
// Icons store twice the height (colour rows, then the mask rows).
std::optional<Facts> dib_facts(std::string_view d, size_t at, bool icon) {
  if (!has(d, at, 4)) return std::nullopt;
  const uint32_t header_size = le32(d, at);
  int64_t width = 0, height = 0;
  if (header_size == 12) {  // OS/2 core header: 16-bit sizes
    if (!has(d, at, 12)) return std::nullopt;
    width = le16(d, at + 4);
    height = le16(d, at + 6);
  } else if (header_size >= 16) {
    if (!has(d, at, 12)) return std::nullopt;
    width = static_cast<int32_t>(le32(d, at + 4));
    // llabs works in 64 bits, so even -2147483648 has a positive counterpart.
    height = std::llabs(static_cast<int32_t>(le32(d, at + 8)));  // negative: rows top-down
  } else {
    return std::nullopt;
  }
  // A 32 by 32 icon states a height of 64. A stated height of 1 becomes 0 and is refused below.
  if (icon) height /= 2;
  if (width <= 0 || height <= 0) return std::nullopt;
  return Facts{width, height, product({width, height, kMagickBytesPerPixel})};
}

}  // namespace

Format sniff(std::string_view d) {
  // substr stops at the end of the data, so input shorter than the signature just compares
  // unequal.
  if (d.substr(0, 8) == kPngSignature) return Format::Png;
  if (d.size() >= 3 && static_cast<uint8_t>(d[0]) == 0xFF && static_cast<uint8_t>(d[1]) == 0xD8 &&
      static_cast<uint8_t>(d[2]) == 0xFF)
    return Format::Jpeg;
  if (d.substr(0, 2) == "BM") return Format::Bmp;
  // An icon file has no magic text, only a zero word, type 1 and an entry count, which must not be
  // 0.
  if (d.size() >= 6 && le16(d, 0) == 0 && le16(d, 2) == 1 && le16(d, 4) > 0) return Format::Ico;
  return Format::Unknown;
}

std::optional<Facts> png_facts(std::string_view d) {
  // Signature, then the IHDR chunk: length, "IHDR", width, height, depth, colour type, ..., interlace.
  if (sniff(d) != Format::Png || !has(d, 8, 25) || d.substr(12, 4) != "IHDR") return std::nullopt;
  const int64_t width = be32(d, 16), height = be32(d, 20);
  const int depth = static_cast<uint8_t>(d[24]);
  const bool interlaced = d[28] != 0;
  if (width <= 0 || height <= 0) return std::nullopt;
  // An interlaced PNG is decoded whole, expanded to RGBA at its bit depth.
  const int64_t whole = interlaced ? product({width, height, 4, depth == 16 ? 2 : 1}) : 0;
  // At 1000 by 1000 and 16 bits, an interlaced file counts 8,000,000 bytes and a plain one 0.
  return Facts{width, height, whole};
}

// Walks the segments after the two-byte start marker until a frame header gives the size. A
// thumbnail embedded in a metadata segment is jumped over with it, so its size is not taken for
// the picture's.
std::optional<Facts> jpeg_facts(std::string_view d) {
  if (sniff(d) != Format::Jpeg) return std::nullopt;
  size_t at = 2;
  while (has(d, at, 4)) {
    if (static_cast<uint8_t>(d[at]) != 0xFF) return std::nullopt;
    const uint8_t marker = static_cast<uint8_t>(d[at + 1]);
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length field
      at += 2;
      continue;
    }
    const uint32_t length = be16(d, at + 2);
    // The length counts its own two bytes, so a smaller value is broken.
    if (length < 2) return std::nullopt;
    // C4, C8 and CC lie within the range but are not frame headers: C4 and CC define coding
    // tables, and C8 is reserved.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (!has(d, at + 4, 6)) return std::nullopt;
      // A precision byte comes first, then the height before the width.
      const int64_t height = be16(d, at + 5), width = be16(d, at + 7);
      const int components = static_cast<uint8_t>(d[at + 9]);
      if (width <= 0 || height <= 0 || components <= 0) return std::nullopt;
      // Progressive (and lossless/arithmetic multi-scan) frames keep every
      // coefficient, 2 bytes per sample, until the last scan arrives.
      const bool progressive = marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
      // A progressive 4000 by 3000 picture with 3 components counts 72,000,000 bytes.
      return Facts{width, height, progressive ? product({width, height, components, 2}) : 0};
    }
    // The 2 is for the marker itself: a segment at offset 2 with length 16 leads to offset 20.
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<Facts> bmp_facts(std::string_view d) {
  if (sniff(d) != Format::Bmp) return std::nullopt;
  // The bitmap header follows the 14-byte file header.
  return dib_facts(d, 14, false);
}

std::vector<IconEntry> icon_entries(std::string_view d) {
  std::vector<IconEntry> entries;
  if (sniff(d) != Format::Ico) return entries;
  const int count = static_cast<int>(le16(d, 4));
  // A directory cut short gives no entries at all, whereas a bad entry below is skipped on its
  // own.
  if (!has(d, 6, static_cast<size_t>(count) * 16)) return entries;
  for (int i = 0; i < count; ++i) {
    const size_t dir = 6 + static_cast<size_t>(i) * 16;
    const uint32_t length = le32(d, dir + 8), offset = le32(d, dir + 12);
    if (!has(d, offset, length) || length == 0) continue;
    IconEntry e;
    // The position in the directory, not in the returned list: skipped entries leave gaps.
    e.index = i;
    e.bits = static_cast<int>(le16(d, dir + 6));
    // Points into d, so the entries must not outlive the file's data.
    e.bytes = d.substr(offset, length);
    e.png = sniff(e.bytes) == Format::Png;
    std::optional<Facts> facts = e.png ? png_facts(e.bytes) : dib_facts(e.bytes, 0, true);
    if (!facts) continue;
    e.facts = *facts;
    // Replaces the figure from png_facts(), which is 0 for a plain PNG: inside an icon the whole
    // image counts, 524,288 bytes at 256 by 256.
    if (e.png) e.facts.whole_image_bytes = product({e.facts.width, e.facts.height, kMagickBytesPerPixel});
    entries.push_back(e);
  }
  return entries;
}

// The result points into entries and is good only while that vector stays unchanged.
const IconEntry* largest_icon(const std::vector<IconEntry>& entries) {
  const IconEntry* best = nullptr;
  for (const IconEntry& e : entries) {
    if (!best) {
      best = &e;
      continue;
    }
    const int64_t area = product({e.facts.width, e.facts.height});
    const int64_t best_area = product({best->facts.width, best->facts.height});
    if (area > best_area || (area == best_area && e.bits > best->bits)) best = &e;
  }
  return best;
}

bool affordable(const Facts& f) {
  // Both limits are needed. At 8 bytes per pixel the memory limit is reached at 33,554,432 pixels,
  // well before the pixel limit; a streamed picture counts 0 bytes, so only the pixel limit holds
  // it back.
  return f.width > 0 && f.height > 0 && product({f.width, f.height}) <= kMaxSourcePixels &&
         f.whole_image_bytes <= kMaxWholeImageBytes;
}

}  // namespace orv::images::probe
