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
// The reader is one pass with no recursion: any depth of groups, unbalanced
// braces or binary data costs linear time and memory proportional to the
// file at most.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orv::content {

struct RtfText {
  std::vector<std::string> lines;  // never empty; each line non-empty UTF-8
  bool bold = false;
  bool italic = false;
  bool operator==(const RtfText&) const = default;
};

// The text of an RTF document's bytes, or no value when it holds no text.
// Pure; throws nothing but std::bad_alloc.
std::optional<RtfText> parse_rtf(std::string_view bytes);

// parse_rtf_file: reads the file whole and parses it. A file that cannot be
// read writes "Error parsing RTF: {error}" and a stack trace to the console;
// then, as for a file without text, there is no value. Never throws.
std::optional<RtfText> parse_rtf_file(const std::filesystem::path& path);

// The font style the lines are drawn in: "bold italic", "bold", "italic" or
// "normal".
std::string font_style_of(const RtfText& text);

}  // namespace orv::content
