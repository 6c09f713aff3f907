#include "app/ipc_decoder.hpp"

#include <cstdint>

namespace orv {
namespace {

// Length of the well-formed UTF-8 sequence at bytes[i], or 0 when the bytes
// there are undecodable; then `bad` is how many of them to drop (at least 1).
// The ranges are Unicode's table of well-formed byte sequences: the allowed
// range of the second byte depends on the lead byte, which is what rules out
// overlongs, surrogates and values above U+10FFFF.
std::size_t sequence_at(std::string_view bytes, std::size_t i, std::size_t& bad) {
  const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
  const std::uint8_t lead = byte(i);
  bad = 1;
  if (lead < 0x80) return 1;

  std::size_t len = 0;
  std::uint8_t lo = 0x80, hi = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    len = 2;
  } else if (lead == 0xE0) {
    len = 3, lo = 0xA0;
  } else if (lead == 0xED) {
    len = 3, hi = 0x9F;
  } else if (lead >= 0xE1 && lead <= 0xEF) {
    len = 3;
  } else if (lead == 0xF0) {
    len = 4, lo = 0x90;
  } else if (lead == 0xF4) {
    len = 4, hi = 0x8F;
  } else if (lead >= 0xF1 && lead <= 0xF3) {
    len = 4;
  } else {
    return 0;  // a continuation byte, C0, C1 or F5-FF: never starts a sequence
  }

  for (std::size_t k = 1; k < len; ++k) {
    if (i + k >= bytes.size()) {
      bad = k;
      return 0;
    }
    const std::uint8_t b = byte(i + k);
    const bool fits = k == 1 ? (b >= lo && b <= hi) : (b >= 0x80 && b <= 0xBF);
    if (!fits) {
      bad = k;
      return 0;
    }
  }
  return len;
}

// The code point of the well-formed sequence of `len` bytes at s[i].
char32_t code_point(std::string_view s, std::size_t i, std::size_t len) {
  const auto b = [&](std::size_t k) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[i + k])); };
  switch (len) {
    case 1: return b(0);
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    default: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
  }
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 ||
         c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
         c == 0x202F || c == 0x205F || c == 0x3000;
}

// Length of the sequence at s[i] in a string already known to be well-formed.
std::size_t length_at(std::string_view s, std::size_t i) {
  const auto lead = static_cast<std::uint8_t>(s[i]);
  return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

}  // namespace

std::string decode_ipc_message(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    std::size_t bad = 1;
    const std::size_t len = sequence_at(bytes, i, bad);
    if (len == 0) {
      i += bad;
    } else {
      text.append(bytes.substr(i, len));
      i += len;
    }
  }

  // `text` is well-formed from here on, so walking it by lead bytes is safe.
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t len = length_at(text, begin);
    if (!is_white_space(code_point(text, begin, len))) break;
    begin += len;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<std::uint8_t>(text[start]) & 0xC0) == 0x80) --start;
    if (!is_white_space(code_point(text, start, end - start))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_activation(const std::string& message) { return message == IPC_ACTIVATE; }

}  // namespace orv
