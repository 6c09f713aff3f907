#pragma once
// Recognising a logo file by its first bytes and reading the header facts that
// decide whether decoding it is affordable. This runs before any decoder:
// ImageMagick, which reads BMP and ICO for libvips, decodes the whole image
// just to report its size, and a few hundred bytes can claim gigapixels.
// Pure byte parsing; nothing here throws.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace orv::images::probe {

enum class Format { Unknown, Png, Jpeg, Bmp, Ico };

// By signature only; the file name's extension plays no part.
Format sniff(std::string_view data);

// What a decoder will have to hold. whole_image_bytes is 0 for decoders that
// stream rows (plain PNG, baseline JPEG), else an estimate of the buffer the
// decoder fills before the first row comes out.
struct Facts {
  int64_t width = 0;
  int64_t height = 0;
  int64_t whole_image_bytes = 0;
};

// ImageMagick keeps 16-bit RGBA per pixel whatever the file holds.
inline constexpr int64_t kMagickBytesPerPixel = 8;

std::optional<Facts> png_facts(std::string_view data);
std::optional<Facts> jpeg_facts(std::string_view data);
std::optional<Facts> bmp_facts(std::string_view data);  // as ImageMagick decodes it

struct IconEntry {
  int index = 0;  // the page ImageMagick gives this entry
  bool png = false;
  Facts facts;             // from the embedded PNG or bitmap header, not the directory
  int bits = 0;            // bits per pixel as the directory states
  std::string_view bytes;  // the entry's data inside the file
};

// Every entry of an icon directory whose data lies inside the file and whose
// header can be read; empty when the directory itself is broken.
std::vector<IconEntry> icon_entries(std::string_view data);

// The entry with the most pixels, then the most bits per pixel, then the
// first: the sharpest source for scaling. nullptr for an empty list.
const IconEntry* largest_icon(const std::vector<IconEntry>& entries);

// Limits for any one logo source.
inline constexpr int64_t kMaxSourcePixels = 100'000'000;
inline constexpr int64_t kMaxWholeImageBytes = int64_t{256} << 20;

bool affordable(const Facts& f);

}  // namespace orv::images::probe
