#pragma once
// The RTF reader behind "rtf" reports: the plain text of a file, one line per
// paragraph, and whether bold and italic are on where the text ends.
//
// What it reads:
// - The file as UTF-8; bytes that belong to no valid sequence are dropped.
// - A line ends at each paragraph mark (\par, and a backslash before a line
//   end, which RTF counts as one) and at the other breaks: \line, \row,
//   \page, \sect.
// - Text that RTF writes as control words becomes that text: \tab, \cell and
//   the fixed spaces a space; \emdash, \endash, \bullet and the typographic
//   quotes their characters; \~ a space, \_ a hyphen. Every other control
//   word and every group brace is dropped.
// - Escaped \\ \{ \} are kept as characters. \'hh is a byte in Windows-1252,
//   RTF's default code page. \uN is the UTF-16 unit N (negative N counts from
//   65536; a surrogate pair makes one character), and the \ucN characters
//   after it (1 unless \uc says otherwise), the fallback for older readers,
//   are skipped.
// - Groups that are not text are skipped whole: ignorable destinations
//   ({\*\...}), and the font, colour and style tables, document information,
//   pictures, objects, headers, footers, footnotes, annotations, field
//   instructions (a field's result is kept), list and revision tables.
//   \binN skips N bytes of binary data.
// - Tabs, carriage returns, line feeds and other control characters of the
//   file are dropped (RTF writers break their lines anywhere); each line's
//   runs of white space become single spaces, trimmed at both ends; empty
//   lines are dropped.
// - \b, \i (a parameter of 0 switches off) and \plain set bold and italic
//   for the rest of their group. The style reported is the one in force at
//   the end of the file, counting the outermost group, the document itself,
//   as the file's own level: a switch inside a nested group ends with it.
//
// The reader is one pass with no recursion over bytes that may come in pieces
// of any size: any depth of groups, unbalanced braces or binary data costs
// linear time, and memory follows what is kept (RtfLimits), not the input.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::content {

// What the reader keeps: the first `max_lines` lines, each of at most
// `max_line_chars` code points (a longer one is cut there and ends in "…").
// The rest is read for the style at its end and its line count only.
struct RtfLimits {
  size_t max_lines = SIZE_MAX;
  size_t max_line_chars = SIZE_MAX;
  bool operator==(const RtfLimits&) const = default;
};

struct RtfText {
  std::vector<std::string> lines;  // each non-empty UTF-8; none only when max_lines is 0
  bool bold = false;
  bool italic = false;
  size_t line_count = 0;  // every line of the text, kept or not
  bool operator==(const RtfText&) const = default;
};

// The reader itself, fed piece by piece. Pure; throws nothing but
// std::bad_alloc.
class RtfReader {
 public:
  explicit RtfReader(RtfLimits limits = {});
  ~RtfReader();
  RtfReader(const RtfReader&) = delete;
  RtfReader& operator=(const RtfReader&) = delete;

  void feed(std::string_view bytes);
  // The text of everything fed, or no value when it holds none. Once only.
  std::optional<RtfText> finish();

 private:
  class Machine;
  std::unique_ptr<Machine> m_;
};

// The text of an RTF document's bytes, or no value when it holds no text.
std::optional<RtfText> parse_rtf(std::string_view bytes, RtfLimits limits = {});

// Files larger than this are refused unread (and one that grows past it
// while it is read).
inline constexpr std::uint64_t kMaxRtfFileBytes = std::uint64_t{64} << 20;

// What parse_rtf_file found.
struct RtfFileRead {
  enum class Outcome {
    Text,        // `text` holds it
    NoText,      // an RTF document without text
    Unreadable,  // missing, no permission, a read error: `error` says it
    Refused,     // not a regular file, not an RTF document ("{\rtf"), too large
  };
  Outcome outcome = Outcome::NoText;
  std::optional<RtfText> text;
  std::string error;
};

// parse_rtf_file: reads an RTF document in pieces, never whole. Only a
// regular file is opened; its bytes must begin with "{\rtf". Says nothing
// on the console (the caller words the failure); never throws but
// std::bad_alloc. Safe on any thread; `cancel`, when set, ends the read
// early (the result is then Unreadable).
RtfFileRead parse_rtf_file(const std::filesystem::path& path, RtfLimits limits = {},
                           const std::atomic<bool>* cancel = nullptr);

// The font style the lines are drawn in: "bold italic", "bold", "italic" or
// "normal".
std::string font_style_of(const RtfText& text);

}  // namespace orv::content
