#include "ticker/text_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "util/file_open.hpp"
#include "util/path_text.hpp"
#include "util/unique_fd.hpp"
#include "util/utf8.hpp"

namespace orv::text_file {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int err) {
  // The system's description, then the file, as a person reads it.
  throw ReadError(std::string(std::strerror(err)) + ": '" + utf8_of(path) + "'");
}

// Reads until end of file or until `buf` is full from `filled` on; the new fill.
size_t read_into(int fd, std::string& buf, size_t filled, const std::filesystem::path& path) {
  while (filled < buf.size()) {
    ssize_t n = ::read(fd, buf.data() + filled, buf.size() - filled);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, errno);
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return filled;
}

void require_regular(const std::filesystem::path& path, const FileFacts& st) {
  if (st.directory) throw NotRegularFile(std::string(std::strerror(EISDIR)) + ": '" + utf8_of(path) + "'");
  if (!st.regular) throw NotRegularFile("Not a regular file: '" + utf8_of(path) + "'");
}

// Opens a regular file for reading, refusing anything else before it is
// opened and again after (a file swapped in between).
UniqueFd open_regular(const std::filesystem::path& path, FileFacts& st) {
  // Only a regular file has an end: /dev/zero or a FIFO whose writer never
  // stops would be read until memory runs out. Devices are not even opened
  // (opening one can have effects of its own); the check after opening
  // catches a file swapped in between.
  if (!path_facts(path, st)) fail(path, errno);
  require_regular(path, st);
  // A FIFO with no writer must not hold the strip still forever.
  UniqueFd f(open_for_reading(path));
  if (!f) fail(path, errno);
  if (!file_facts(f.get(), st)) fail(path, errno);
  require_regular(path, st);
  return f;
}

constexpr size_t kReadStep = size_t{64} * 1024;

}  // namespace

size_t first_invalid_byte(std::string_view bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  constexpr uint64_t kHighBits = 0x8080808080808080ull;
  size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      uint64_t word;
      std::memcpy(&word, p + i, 8);
      if (word & kHighBits) break;
      i += 8;
    }
    if (i == n) break;
    const unsigned char c = p[i];
    if (c < 0x80) {
      ++i;
      continue;
    }
    // The allowed range of the second byte narrows for the lead bytes whose
    // sequences would be overlong (E0, F0), surrogates (ED) or beyond U+10FFFF (F4).
    size_t len;
    unsigned char lo = 0x80, hi = 0xbf;
    if (c >= 0xc2 && c <= 0xdf) {
      len = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
      len = 3;
      if (c == 0xe0) lo = 0xa0;
      if (c == 0xed) hi = 0x9f;
    } else if (c >= 0xf0 && c <= 0xf4) {
      len = 4;
      if (c == 0xf0) lo = 0x90;
      if (c == 0xf4) hi = 0x8f;
    } else {
      return i;
    }
    if (n - i < len || p[i + 1] < lo || p[i + 1] > hi) return i;
    for (size_t k = 2; k < len; ++k)
      if ((p[i + k] & 0xc0) != 0x80) return i;
    i += len;
  }
  return std::string_view::npos;
}

std::string decode_strict(std::string bytes) {
  if (first_invalid_byte(bytes) == std::string_view::npos) return bytes;
  // The shared rule words the failure.
  auto bad = utf8::validate(bytes);
  throw DecodeError(bad ? bad->reason : "invalid UTF-8");
}

std::string decode_lenient(std::string bytes) {
  // Most files are valid: one checking pass and no copy.
  if (first_invalid_byte(bytes) == std::string_view::npos) return bytes;
  return utf8::drop_invalid(bytes);
}

void normalise_newlines(std::string& text) {
  char* data = text.data();
  const size_t size = text.size();
  const void* first = std::memchr(data, '\r', size);
  if (!first) return;
  // From the first "\r" on: write "\n" for it, then move the run up to the
  // next "\r" down in one piece.
  size_t in = static_cast<size_t>(static_cast<const char*>(first) - data);
  size_t out = in;
  while (in < size) {
    data[out++] = '\n';
    in += (in + 1 < size && data[in + 1] == '\n') ? 2 : 1;
    const void* next = std::memchr(data + in, '\r', size - in);
    const size_t end = next ? static_cast<size_t>(static_cast<const char*>(next) - data) : size;
    std::memmove(data + out, data + in, end - in);
    out += end - in;
    in = end;
  }
  text.resize(out);
}

void trim(std::string& text) {
  std::string_view kept = utf8::trim(text);
  const size_t begin = static_cast<size_t>(kept.data() - text.data());
  const size_t length = kept.size();
  text.erase(begin + length);
  text.erase(0, begin);
}

std::string to_ticker_text(std::string bytes, Decoding decoding) {
  std::string text = decoding == Decoding::Strict ? decode_strict(std::move(bytes)) : decode_lenient(std::move(bytes));
  normalise_newlines(text);
  trim(text);
  return text;
}

std::string read_bytes(const std::filesystem::path& path) {
  FileFacts st;
  UniqueFd f = open_regular(path, st);

  std::string buf;
  buf.resize(st.size > 0 ? static_cast<size_t>(st.size) : 0);
  size_t filled = read_into(f.get(), buf, 0, path);
  if (filled < buf.size()) {
    buf.resize(filled);  // the file shrank since fstat
    return buf;
  }
  // A file that grew since fstat, or one that reports no size (as files under
  // /proc do): read on in small steps, so that the common case never copies
  // the whole buffer. A regular file has no size limit.
  char more[kReadStep];
  while (true) {
    ssize_t n = ::read(f.get(), more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, errno);
    if (n == 0) break;
    buf.append(more, static_cast<size_t>(n));
  }
  return buf;
}

bool read_in_pieces(const std::filesystem::path& path, std::uint64_t limit,
                    const std::function<void(std::string_view)>& piece) {
  FileFacts st;
  UniqueFd f = open_regular(path, st);
  if (st.size > 0 && static_cast<std::uint64_t>(st.size) > limit) return false;
  std::string buf(kReadStep, '\0');
  std::uint64_t total = 0;
  while (true) {
    ssize_t n = ::read(f.get(), buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, errno);
    if (n == 0) return true;
    const auto got = static_cast<std::uint64_t>(n);
    if (got > limit - total) return false;
    total += got;
    piece(std::string_view(buf.data(), static_cast<size_t>(n)));
  }
}

Probe probe(const std::filesystem::path& path, const std::optional<std::filesystem::file_time_type>& recorded) {
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return Probe{};
  const auto mtime = std::filesystem::last_write_time(path);
  return Probe{recorded && *recorded == mtime ? Probe::State::Unchanged : Probe::State::Changed, mtime};
}

std::string read_text_file(const std::filesystem::path& path, Decoding decoding) {
  return to_ticker_text(read_bytes(path), decoding);
}

}  // namespace orv::text_file
