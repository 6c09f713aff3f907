#include "ticker/text_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "util/utf8.hpp"

namespace orv::text_file {
namespace {

[[noreturn]] void fail(const std::filesystem::path& path, int err) {
  // The system's description, then the file, as a person reads it.
  throw ReadError(std::string(std::strerror(err)) + ": '" + path.string() + "'");
}

// Closes the descriptor on every way out of read_bytes.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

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

constexpr size_t kReadStep = 64 * 1024;

}  // namespace

std::string decode_strict(std::string bytes) {
  if (auto bad = utf8::validate(bytes)) throw DecodeError(bad->reason);
  return bytes;
}

std::string decode_lenient(std::string bytes) {
  // Most files are valid: one checking pass and no copy.
  if (!utf8::validate(bytes)) return bytes;
  return utf8::drop_invalid(bytes);
}

void normalise_newlines(std::string& text) {
  char* data = text.data();
  const size_t size = text.size();
  const void* first = std::memchr(data, '\r', size);
  if (!first) return;
  size_t out = static_cast<size_t>(static_cast<const char*>(first) - data);
  for (size_t in = out; in < size; ++in) {
    char c = data[in];
    if (c == '\r') {
      data[out++] = '\n';
      if (in + 1 < size && data[in + 1] == '\n') ++in;
    } else {
      data[out++] = c;
    }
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
  // O_NONBLOCK: a FIFO with no writer must not hold the strip still forever.
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (f.fd < 0) fail(path, errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) fail(path, errno);
  if (S_ISDIR(st.st_mode)) fail(path, EISDIR);

  std::string buf;
  buf.resize(st.st_size > 0 ? static_cast<size_t>(st.st_size) : 0);
  size_t filled = read_into(f.fd, buf, 0, path);
  if (filled < buf.size()) {
    buf.resize(filled);  // the file shrank since fstat
    return buf;
  }
  // A file that grew since fstat, or one that reports no size (a pipe): read
  // on in small steps, so that the common case never copies the whole buffer.
  char more[kReadStep];
  while (true) {
    ssize_t n = ::read(f.fd, more, sizeof more);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fail(path, errno);
    if (n == 0) break;
    buf.append(more, static_cast<size_t>(n));
  }
  return buf;
}

std::string read_text_file(const std::filesystem::path& path, Decoding decoding) {
  return to_ticker_text(read_bytes(path), decoding);
}

}  // namespace orv::text_file
