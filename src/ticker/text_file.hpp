#pragma once
// Reading a text file for the strip: the whole file as UTF-8, line ends made
// "\n", white space trimmed at both ends. A byte-order mark is not white space
// and stays the first character.
//
// The decoding rules are pure functions over bytes; read_text_file adds the
// one whole-file read. Everything is a few linear passes over the content, so
// a file of tens of megabytes costs tens of milliseconds, not seconds.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.hpp"

namespace orv::text_file {

// The bytes are not valid UTF-8 (strict reading only). The message names the
// first bad byte and its offset.
class DecodeError : public Error {
 public:
  using Error::Error;
};

// The file could not be opened or read: missing, a directory or anything else
// that is not a regular file (a device, a FIFO, a socket), no permission, a
// lock. The message carries the system's description.
class ReadError : public Error {
 public:
  using Error::Error;
};

// The path names a directory, a device, a FIFO or a socket: refused without
// being opened for reading.
class NotRegularFile : public ReadError {
 public:
  using ReadError::ReadError;
};

enum class Decoding {
  Strict,   // invalid UTF-8 is a DecodeError
  Lenient,  // every byte that does not belong to a valid sequence is dropped
};

// Offset of the first byte that does not belong to a valid UTF-8 sequence
// (overlongs, surrogates and code points above U+10FFFF are invalid), or
// std::string_view::npos. Runs of ASCII are checked eight bytes at a time.
size_t first_invalid_byte(std::string_view bytes);

// `bytes` as UTF-8 text. Strict: unchanged, or DecodeError. Lenient: the
// bytes with the undecodable ones dropped; never throws.
std::string decode_strict(std::string bytes);
std::string decode_lenient(std::string bytes);

// "\r\n" and a lone "\r" become "\n", in place.
void normalise_newlines(std::string& text);

// Removes Unicode white space at both ends of valid UTF-8 text, in place.
void trim(std::string& text);

// The ticker text for a file's bytes: decoded, line ends normalised, trimmed.
// Decoding comes first, so a dropped byte between "\r" and "\n" leaves one
// line end, as a text reader that decodes before it translates gives.
std::string to_ticker_text(std::string bytes, Decoding decoding);

// The whole file's bytes: regular files only, of any size. Throws ReadError;
// never opens a device and never reads from a FIFO.
std::string read_bytes(const std::filesystem::path& path);

// The file's bytes as read_bytes takes them, handed to `piece` in pieces of
// at most 64 KiB as they are read, never held whole. Reads at most `limit`
// bytes: false (and nothing handed) when the file's size is already above
// it, false, before the piece that would pass `limit`, when it grew past
// it; true at its end.
// Throws ReadError (NotRegularFile for what is no regular file); an exception
// from `piece` ends the read and passes through.
bool read_in_pieces(const std::filesystem::path& path, std::uint64_t limit,
                    const std::function<void(std::string_view)>& piece);

// read_bytes + to_ticker_text. Throws ReadError, and DecodeError when strict.
std::string read_text_file(const std::filesystem::path& path, Decoding decoding);

// What a watch check finds at `path`, against the modification time recorded
// at the last read: one existence test and one read of the time. Only exact
// equality counts as unchanged; an older time is a change too. Anything that
// fails the existence test (also an unreachable directory) counts as missing.
// Throws std::filesystem::filesystem_error when the time cannot be read.
struct Probe {
  enum class State { Missing, Unchanged, Changed };
  State state = State::Missing;
  std::filesystem::file_time_type mtime{};  // the time found (not for Missing)
};
Probe probe(const std::filesystem::path& path, const std::optional<std::filesystem::file_time_type>& recorded);

}  // namespace orv::text_file
