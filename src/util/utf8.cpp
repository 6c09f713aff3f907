/*
 * Decodes, checks and encodes UTF-8. The functions that read text all rely on decode_one(), so
 * they agree on what is valid: it returns a sequence's length, or 0, and the caller decides what a
 * bad byte becomes (U+FFFD, an error, nothing, or the end of trimming). Where reading goes on
 * after a bad byte it moves by one, so a valid character right behind it is still found.
 */
#include "util/utf8.hpp"

#include <cstdio>

namespace orv::utf8 {
namespace {

// cp may hold a half-built value when this returns 0, so look at the length first.
size_t decode_one(std::string_view s, size_t i, char32_t& cp) {
  auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char c = b(i);
  if (c < 0x80) {
    cp = c;
    return 1;
  }
  size_t len;
  char32_t min;
  // 0xC0 and 0xC1 could only begin overlong forms, and 0xF5 and up only values above U+10FFFF;
  // they end in the last branch, as does a stray continuation byte.
  if (c >= 0xc2 && c <= 0xdf)
    len = 2, cp = c & 0x1f, min = 0x80;
  else if (c >= 0xe0 && c <= 0xef)
    len = 3, cp = c & 0x0f, min = 0x800;
  else if (c >= 0xf0 && c <= 0xf4)
    len = 4, cp = c & 0x07, min = 0x10000;
  else
    return 0;
  if (i + len > s.size()) return 0;
  // Each continuation byte adds six bits: E2 82 AC starts with cp 2, then gives 130, then 8364,
  // which is U+20AC.
  for (size_t k = 1; k < len; ++k) {
    if ((b(i + k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b(i + k) & 0x3f);
  }
  // min catches the overlongs that the lead byte does not show: E0 80 80 decodes to 0, below
  // 0x800.
  if (cp < min || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

}  // namespace

size_t decode_at(std::string_view s, size_t i, char32_t& cp) { return decode_one(s, i, cp); }

void append(std::string& out, char32_t cp) {
  if ((cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff) cp = 0xfffd;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xc0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xe0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  } else {
    out += static_cast<char>(0xf0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (cp & 0x3f));
  }
}

void for_each_code_point(std::string_view s, const std::function<void(char32_t)>& fn) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t n = decode_one(s, i, cp);
    if (n == 0) {
      fn(0xfffd);
      ++i;
    } else {
      fn(cp);
      i += n;
    }
  }
}

std::optional<Invalid> validate(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t n = decode_one(s, i, cp);
    if (n == 0) {
      // Even with a 20-digit position the message takes 84 characters, so it fits.
      char buf[96];
      std::snprintf(buf, sizeof buf, "'utf-8' codec can't decode byte 0x%02x in position %zu: invalid UTF-8",
                    static_cast<unsigned char>(s[i]), i);
      return Invalid{i, buf};
    }
    i += n;
  }
  return std::nullopt;
}

std::string drop_invalid(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    char32_t cp = 0;
    size_t n = decode_one(s, i, cp);
    if (n == 0) {
      ++i;
    } else {
      out.append(s.substr(i, n));
      i += n;
    }
  }
  return out;
}

bool is_space(char32_t cp) {
  return (cp >= 0x09 && cp <= 0x0d) || (cp >= 0x1c && cp <= 0x20) || cp == 0x85 || cp == 0xa0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200a) || cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000;
}

std::string_view trim(std::string_view s) {
  size_t begin = 0;
  while (begin < s.size()) {
    char32_t cp = 0;
    size_t n = decode_one(s, begin, cp);
    if (n == 0 || !is_space(cp)) break;
    begin += n;
  }
  size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last sequence.
    size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xc0) == 0x80 && end - start < 4) --start;
    char32_t cp = 0;
    size_t n = decode_one(s, start, cp);
    // start + n differs from end when stray continuation bytes follow a complete character, as in
    // "A" then 0x80; nothing more is trimmed then.
    if (n == 0 || start + n != end || !is_space(cp)) break;
    end = start;
  }
  // A view into the caller's bytes, valid only as long as they are.
  return s.substr(begin, end - begin);
}

}  // namespace orv::utf8
