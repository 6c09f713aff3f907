#pragma once
// The single-instance channel's message rule, kept apart from the sockets so it
// can be tested and fuzzed on plain bytes.
//
// A connection carries one message: whatever the listener got from its one
// read (at most 4096 bytes), as UTF-8 text. Bytes that are not part of a
// well-formed UTF-8 sequence are dropped one by one and the valid parts kept,
// then leading and trailing white space is stripped.
#include <cstddef>
#include <string>
#include <string_view>

namespace orv {

// The most the listener reads from one connection; the rest is never read.
constexpr std::size_t IPC_MAX_MESSAGE = 4096;

// The one message a second start sends, and the only one that has an effect.
constexpr std::string_view IPC_ACTIVATE = "ACTIVATE_WINDOW";

// Decodes bytes as UTF-8 with undecodable bytes dropped, then strips white
// space at both ends. The result is always well-formed UTF-8.
//
// Undecodable: a byte that cannot start a sequence (0x80-0xC1, 0xF5-0xFF), and
// a started sequence that is cut short by a byte that cannot continue it or by
// the end of the input (overlong forms, UTF-16 surrogates and values above
// U+10FFFF fail this way). Only the bytes already taken into the broken
// sequence are dropped; the byte that broke it is decoded afresh, so
// "\xC3(" gives "(".
//
// White space is utf8::is_space's set: U+0009-000D, U+001C-0020, U+0085,
// U+00A0, U+1680, U+2000-200A, U+2028, U+2029, U+202F, U+205F, U+3000. NUL and
// zero-width characters are not white space and are kept.
//
// Total: defined for every input, reads nothing outside `bytes`, and throws
// nothing but std::bad_alloc.
std::string decode_ipc_message(std::string_view bytes);

// True for exactly "ACTIVATE_WINDOW" (case matters). The ticker applies it to
// a decoded message before it brings its window forward.
bool is_activation(const std::string& message);

}  // namespace orv
