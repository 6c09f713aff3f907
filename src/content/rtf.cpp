#include "content/rtf.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "ticker/text_file.hpp"
#include "util/console.hpp"
#include "util/utf8.hpp"

namespace orv::content {
namespace {

// What a group carries and gives back when it closes.
struct GroupState {
  uint16_t uc = 1;  // fallback characters after \uN
  bool bold = false;
  bool italic = false;
  bool skip = false;  // a destination that is not text
  bool operator==(const GroupState&) const = default;
};

// The saved states of the open groups, run-length coded: "{{{{" saves one
// entry, so the memory follows the number of style changes, not the depth.
class GroupStack {
 public:
  size_t depth() const { return depth_; }
  void push(const GroupState& s) {
    if (!runs_.empty() && runs_.back().state == s && runs_.back().count < UINT32_MAX)
      ++runs_.back().count;
    else
      runs_.push_back({s, 1});
    ++depth_;
  }
  GroupState pop() {
    GroupState s = runs_.back().state;
    if (--runs_.back().count == 0) runs_.pop_back();
    --depth_;
    return s;
  }

 private:
  struct Run {  // 12 bytes per change of style, which takes at least 3 bytes of input
    GroupState state;
    uint32_t count;
  };
  static_assert(sizeof(Run) == 12);
  std::vector<Run> runs_;
  size_t depth_ = 0;
};

enum class Word {
  Other,
  Par,    // ends a line
  Space,  // a character written as a word: a space
  Char,   // a character written as a word: WordInfo::cp
  Bold,
  Italic,
  Plain,
  Unicode,
  UnicodeSkip,  // \uc
  Bin,
  Destination,  // the rest of the group is not text
};

struct WordInfo {
  Word word = Word::Other;
  char32_t cp = 0;
};

const std::unordered_map<std::string_view, WordInfo>& words() {
  static const std::unordered_map<std::string_view, WordInfo> table = [] {
    std::unordered_map<std::string_view, WordInfo> t;
    for (std::string_view w : {"par", "line", "row", "page", "sect"}) t[w] = {Word::Par};
    for (std::string_view w : {"tab", "cell", "emspace", "enspace", "qmspace"}) t[w] = {Word::Space};
    t["emdash"] = {Word::Char, 0x2014};
    t["endash"] = {Word::Char, 0x2013};
    t["bullet"] = {Word::Char, 0x2022};
    t["lquote"] = {Word::Char, 0x2018};
    t["rquote"] = {Word::Char, 0x2019};
    t["ldblquote"] = {Word::Char, 0x201c};
    t["rdblquote"] = {Word::Char, 0x201d};
    t["b"] = {Word::Bold};
    t["i"] = {Word::Italic};
    t["plain"] = {Word::Plain};
    t["u"] = {Word::Unicode};
    t["uc"] = {Word::UnicodeSkip};
    t["bin"] = {Word::Bin};
    for (std::string_view w : {"fonttbl",
                               "colortbl",
                               "stylesheet",
                               "info",
                               "pict",
                               "object",
                               "objdata",
                               "header",
                               "headerl",
                               "headerr",
                               "headerf",
                               "footer",
                               "footerl",
                               "footerr",
                               "footerf",
                               "footnote",
                               "annotation",
                               "fldinst",
                               "listtable",
                               "listoverridetable",
                               "revtbl",
                               "rsidtbl",
                               "filetbl",
                               "generator",
                               "xmlnstbl",
                               "themedata",
                               "colorschememapping",
                               "datastore",
                               "latentstyles",
                               "pn",
                               "bkmkstart",
                               "bkmkend",
                               "nonshppict",
                               "xe",
                               "tc",
                               "txe",
                               "template",
                               "userprops",
                               "atnid",
                               "atnauthor"})
      t[w] = {Word::Destination};
    return t;
  }();
  return table;
}

// Windows-1252's bytes 0x80 to 0x9f; 0 where the code page has no character.
constexpr std::array<char16_t, 32> kCp1252High{0x20ac, 0,      0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                               0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017d, 0,
                                               0,      0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                               0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0,      0x017e, 0x0178};

char32_t cp1252(unsigned byte) {
  if (byte >= 0x80 && byte < 0xa0) return kCp1252High[byte - 0x80];
  return byte;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

class Parser {
 public:
  explicit Parser(std::string_view in) : in_(in) {}

  std::optional<RtfText> run() {
    while (pos_ < in_.size()) step();
    end_line();
    if (out_.lines.empty()) return std::nullopt;
    out_.bold = state_.bold;
    out_.italic = state_.italic;
    return std::move(out_);
  }

 private:
  void step() {
    char c = in_[pos_];
    bool group_start = at_group_start_;
    at_group_start_ = false;
    switch (c) {
      case '{':
        ++pos_;
        skip_fallback_ = 0;
        groups_.push(state_);
        at_group_start_ = true;
        return;
      case '}':
        ++pos_;
        skip_fallback_ = 0;
        close_group();
        return;
      case '\\':
        ++pos_;
        control(group_start);
        return;
      default: text_char();
    }
  }

  void close_group() {
    if (groups_.depth() == 0) return;  // a stray brace
    GroupState saved = groups_.pop();
    if (groups_.depth() == 0) {
      // The document's own group: its style is the file's.
      saved.bold = state_.bold;
      saved.italic = state_.italic;
    }
    state_ = saved;
  }

  // One character of text at pos_ (a whole UTF-8 sequence; an invalid byte
  // is dropped).
  void text_char() {
    unsigned char b = static_cast<unsigned char>(in_[pos_]);
    char32_t cp = b;
    size_t len = 1;
    if (b >= 0x80) {
      len = utf8::decode_at(in_, pos_, cp);
      if (len == 0) {
        ++pos_;
        return;
      }
    }
    pos_ += len;
    // Line ends in the file are the writer's wrapping, not text.
    if (cp == '\r' || cp == '\n') return;
    if (state_.skip) return;
    if (skip_fallback_ > 0) {
      --skip_fallback_;
      return;
    }
    emit(cp);
  }

  void control(bool group_start) {
    // Undecodable bytes are not there: the escape applies to what follows.
    while (pos_ < in_.size()) {
      char32_t cp = 0;
      if (static_cast<unsigned char>(in_[pos_]) < 0x80 || utf8::decode_at(in_, pos_, cp) != 0) break;
      ++pos_;
    }
    if (pos_ >= in_.size()) return;
    char c = in_[pos_];
    if (is_letter(c)) {
      control_word();
      return;
    }
    // A control symbol.
    if (c == '\'') {
      ++pos_;
      int value = 0, digits = 0;
      while (digits < 2 && pos_ < in_.size() && hex_value(in_[pos_]) >= 0) {
        value = value * 16 + hex_value(in_[pos_++]);
        ++digits;
      }
      if (state_.skip) return;
      if (skip_fallback_ > 0) {
        --skip_fallback_;
        return;
      }
      if (digits == 2) {
        if (char32_t cp = cp1252(static_cast<unsigned>(value)); cp != 0) emit(cp);
      }
      return;
    }
    // Any other symbol is one character (a whole UTF-8 sequence).
    char32_t cp = static_cast<unsigned char>(c);
    size_t len = cp < 0x80 ? 1 : utf8::decode_at(in_, pos_, cp);
    pos_ += len;
    if (cp == '*') {
      if (group_start) state_.skip = true;
      return;
    }
    if (state_.skip) return;
    if (skip_fallback_ > 0) {
      --skip_fallback_;
      return;
    }
    switch (cp) {
      case '\\':
      case '{':
      case '}': emit(cp); break;
      case '~': emit(' '); break;
      case '_': emit('-'); break;
      case '\r':
      case '\n': end_line(); break;
      default: break;  // \- (an optional hyphen), \| and \: (index and formula marks)
    }
  }

  void control_word() {
    size_t start = pos_;
    while (pos_ < in_.size() && is_letter(in_[pos_])) ++pos_;
    std::string_view name = in_.substr(start, pos_ - start);
    // The parameter, saturated: only its sign and small values matter.
    bool has_param = false;
    int64_t param = 0;
    bool negative = pos_ + 1 < in_.size() && in_[pos_] == '-' && is_digit(in_[pos_ + 1]);
    if (negative) ++pos_;
    while (pos_ < in_.size() && is_digit(in_[pos_])) {
      has_param = true;
      param = std::min<int64_t>(param * 10 + (in_[pos_++] - '0'), int64_t{1} << 40);
    }
    if (negative) param = -param;
    if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_;  // the delimiter belongs to the word

    auto it = words().find(name);
    WordInfo info = it == words().end() ? WordInfo{} : it->second;

    // Binary data is skipped wherever it stands, or its bytes would be read
    // as RTF.
    if (info.word == Word::Bin) {
      uint64_t n = param > 0 ? static_cast<uint64_t>(param) : 0;
      pos_ += static_cast<size_t>(std::min<uint64_t>(n, in_.size() - pos_));
      if (!state_.skip && skip_fallback_ > 0) --skip_fallback_;
      return;
    }
    if (state_.skip) return;
    if (skip_fallback_ > 0) {
      --skip_fallback_;
      return;
    }
    switch (info.word) {
      case Word::Par: end_line(); break;
      case Word::Space: emit(' '); break;
      case Word::Char: emit(info.cp); break;
      case Word::Bold: state_.bold = !has_param || param != 0; break;
      case Word::Italic: state_.italic = !has_param || param != 0; break;
      case Word::Plain: state_.bold = state_.italic = false; break;
      case Word::UnicodeSkip: state_.uc = static_cast<uint16_t>(std::clamp<int64_t>(param, 0, 0xffff)); break;
      case Word::Unicode:
        if (has_param) unicode(param);  // a bare \u is no escape
        break;
      case Word::Destination: state_.skip = true; break;
      case Word::Bin:
      case Word::Other: break;
    }
  }

  // \uN: one UTF-16 unit; a high surrogate waits for its low half.
  void unicode(int64_t n) {
    skip_fallback_ = state_.uc;
    if (n < -32768 || n > 0xffff) {
      emit(0xfffd);
      return;
    }
    auto unit = static_cast<char32_t>(n < 0 ? n + 0x10000 : n);
    if (unit >= 0xdc00 && unit <= 0xdfff && high_surrogate_) {
      char32_t cp = 0x10000 + ((high_surrogate_ - 0xd800) << 10) + (unit - 0xdc00);
      high_surrogate_ = 0;
      emit(cp);
    } else if (unit >= 0xd800 && unit <= 0xdbff) {
      flush_surrogate();
      high_surrogate_ = unit;
    } else {
      emit(unit);  // a lone low surrogate becomes U+FFFD there
    }
  }

  void flush_surrogate() {
    if (high_surrogate_) {
      high_surrogate_ = 0;
      utf8::append(line_, 0xfffd);
    }
  }

  void emit(char32_t cp) {
    flush_surrogate();
    if (cp < 0x20 || cp == 0x7f) return;  // tabs, carriage returns, other controls
    utf8::append(line_, cp);
  }

  // The line so far, its white space collapsed and trimmed; kept when
  // anything remains.
  void end_line() {
    flush_surrogate();
    std::string clean;
    clean.reserve(line_.size());
    bool gap = false;
    for (size_t i = 0; i < line_.size();) {
      char32_t cp = 0;
      size_t len = utf8::decode_at(line_, i, cp);  // line_ holds valid UTF-8 only
      if (utf8::is_space(cp)) {
        gap = true;
      } else {
        if (gap && !clean.empty()) clean += ' ';
        gap = false;
        clean.append(line_, i, len);
      }
      i += len;
    }
    if (!clean.empty()) out_.lines.push_back(std::move(clean));
    line_.clear();
  }

  std::string_view in_;
  size_t pos_ = 0;
  GroupState state_;
  GroupStack groups_;
  bool at_group_start_ = false;
  unsigned skip_fallback_ = 0;
  char32_t high_surrogate_ = 0;
  std::string line_;
  RtfText out_;
};

}  // namespace

std::optional<RtfText> parse_rtf(std::string_view bytes) { return Parser(bytes).run(); }

std::optional<RtfText> parse_rtf_file(const std::filesystem::path& path) {
  try {
    return parse_rtf(text_file::read_bytes(path));
  } catch (const std::exception& e) {
    report_with_trace("Error parsing RTF", e);
    return std::nullopt;
  }
}

std::string font_style_of(const RtfText& text) {
  if (text.bold && text.italic) return "bold italic";
  if (text.bold) return "bold";
  if (text.italic) return "italic";
  return "normal";
}

}  // namespace orv::content
