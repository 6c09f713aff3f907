#include "content/rtf.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <unordered_map>

#include "ticker/text_file.hpp"
#include "util/path_text.hpp"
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

// The continuation bytes a UTF-8 lead byte allows second, and its length;
// 0 for a byte that leads no valid sequence (the rules of text_file's check:
// no overlongs, surrogates or code points above U+10FFFF).
struct Lead {
  unsigned char lo = 0x80, hi = 0xbf;
  int length = 0;
};
Lead lead_of(unsigned char c) {
  if (c >= 0xc2 && c <= 0xdf) return {0x80, 0xbf, 2};
  if (c == 0xe0) return {0xa0, 0xbf, 3};
  if (c == 0xed) return {0x80, 0x9f, 3};
  if (c >= 0xe1 && c <= 0xef) return {0x80, 0xbf, 3};
  if (c == 0xf0) return {0x90, 0xbf, 4};
  if (c >= 0xf1 && c <= 0xf3) return {0x80, 0xbf, 4};
  if (c == 0xf4) return {0x80, 0x8f, 4};
  return {};
}

}  // namespace

// One byte at a time, so that a piece may end anywhere: inside a UTF-8
// sequence, a control word, its parameter, a hex escape or binary data.
class RtfReader::Machine {
 public:
  explicit Machine(RtfLimits limits) : limits_(limits) {}

  void feed(std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
      // The common cases a run at a time: plain text, and binary data.
      if (mode_ == Mode::Text && pending_ == 0 && skip_fallback_ == 0 && high_surrogate_ == 0) {
        const char* run = p;
        while (p < end && is_plain(*p)) ++p;
        if (p != run) {
          plain_run(run, p);
          continue;
        }
      } else if (mode_ == Mode::Bin) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(bin_left_, static_cast<uint64_t>(end - p)));
        p += n;
        bin_left_ -= n;
        if (bin_left_ == 0) mode_ = Mode::Text;
        continue;
      }
      byte(static_cast<unsigned char>(*p++));
    }
  }

  std::optional<RtfText> finish() {
    switch (mode_) {
      case Mode::Word:
      case Mode::Param: finish_word(); break;
      case Mode::WordMinus:
        finish_word();
        text_byte('-');
        break;
      case Mode::Hex: finish_hex(); break;
      case Mode::Text:
      case Mode::Escape:
      case Mode::Bin: break;
    }
    mode_ = Mode::Text;
    pending_ = 0;  // an unfinished sequence is no character
    end_line();
    if (out_.line_count == 0) return std::nullopt;
    out_.bold = state_.bold;
    out_.italic = state_.italic;
    return std::move(out_);
  }

 private:
  enum class Mode { Text, Escape, Word, WordMinus, Param, Hex, Bin };

  // ASCII that is no brace or backslash: text, or control characters (the
  // file's line ends among them), which are dropped.
  static bool is_plain(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x80 && c != '\\' && c != '{' && c != '}';
  }

  // What ascii() and text_char() do to each byte of the run.
  void plain_run(const char* b, const char* e) {
    at_group_start_ = false;
    if (state_.skip) return;
    for (; b < e; ++b) {
      const char c = *b;
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) continue;
      if (c == ' ') {
        gap_ = line_chars_ > 0;
        continue;
      }
      if (gap_) {
        put_ascii(' ');
        gap_ = false;
      }
      put_ascii(c);
    }
  }

  void put_ascii(char c) {
    ++line_chars_;
    if (!keeping()) return;
    if (line_chars_ <= limits_.max_line_chars)
      line_ += c;
    else
      cut_ = true;
  }

  void byte(unsigned char b) {
    switch (mode_) {
      case Mode::Text: text_byte(b); return;
      case Mode::Escape: decode(b, [this](char32_t cp) { escaped(cp); }); return;
      case Mode::Word:
        if (is_letter(static_cast<char>(b))) {
          if (name_length_ < kMaxName) name_[name_length_] = static_cast<char>(b);
          ++name_length_;
          return;
        }
        if (b == '-') {
          mode_ = Mode::WordMinus;
          return;
        }
        if (is_digit(static_cast<char>(b))) {
          start_param(b, false);
          return;
        }
        end_word(b);
        return;
      case Mode::WordMinus:
        if (is_digit(static_cast<char>(b))) {
          start_param(b, true);
          return;
        }
        // No parameter: the minus is text.
        finish_word();
        text_byte('-');
        byte(b);
        return;
      case Mode::Param:
        if (is_digit(static_cast<char>(b))) {
          param_ = std::min<int64_t>(param_ * 10 + (b - '0'), int64_t{1} << 40);
          return;
        }
        end_word(b);
        return;
      case Mode::Hex:
        if (hex_digits_ < 2 && hex_value(static_cast<char>(b)) >= 0) {
          hex_ = hex_ * 16 + hex_value(static_cast<char>(b));
          if (++hex_digits_ == 2) finish_hex();
          return;
        }
        finish_hex();
        text_byte(b);
        return;
      case Mode::Bin:
        if (--bin_left_ == 0) mode_ = Mode::Text;
        return;
    }
  }

  // A byte of text, or the brace or backslash that begins a token.
  void text_byte(unsigned char b) {
    mode_ = Mode::Text;
    if (pending_ == 0 && b < 0x80) {
      ascii(b);
      return;
    }
    decode(b, [this](char32_t cp) { ascii_or_text(cp); });
  }

  void ascii_or_text(char32_t cp) {
    if (cp < 0x80) {
      ascii(static_cast<unsigned char>(cp));
      return;
    }
    at_group_start_ = false;
    text_char(cp);
  }

  void ascii(unsigned char c) {
    const bool group_start = at_group_start_;
    at_group_start_ = false;
    switch (c) {
      case '{':
        skip_fallback_ = 0;
        groups_.push(state_);
        at_group_start_ = true;
        return;
      case '}':
        skip_fallback_ = 0;
        close_group();
        return;
      case '\\':
        escape_at_group_start_ = group_start;
        mode_ = Mode::Escape;
        return;
      default: text_char(c);
    }
  }

  // Assembles UTF-8: `fn` gets each whole character; a byte that belongs to
  // no valid sequence is dropped, and the bytes after it are read afresh.
  template <typename Fn>
  void decode(unsigned char b, Fn&& fn) {
    if (pending_ == 0) {
      if (b < 0x80) {
        fn(b);
        return;
      }
      Lead lead = lead_of(b);
      if (lead.length == 0) {
        dropped();
        return;
      }
      seq_[0] = b;
      pending_ = 1;
      need_ = lead.length;
      return;
    }
    const Lead lead = lead_of(seq_[0]);
    const bool fits = pending_ == 1 ? (b >= lead.lo && b <= lead.hi) : ((b & 0xc0) == 0x80);
    if (!fits) {
      // The lead byte goes; what followed it is read again, this byte last.
      dropped();
      std::array<unsigned char, 4> again{};
      const int n = pending_ - 1;
      for (int i = 0; i < n; ++i) again[static_cast<size_t>(i)] = seq_[static_cast<size_t>(i) + 1];
      pending_ = 0;
      for (int i = 0; i < n; ++i) byte(again[static_cast<size_t>(i)]);
      byte(b);
      return;
    }
    seq_[static_cast<size_t>(pending_++)] = b;
    if (pending_ < need_) return;
    char32_t cp = seq_[0] & (0x7f >> need_);
    for (int i = 1; i < need_; ++i) cp = (cp << 6) | (seq_[static_cast<size_t>(i)] & 0x3f);
    pending_ = 0;
    fn(cp);
  }

  // An undecodable byte is not there; in text it still ends a group's start.
  void dropped() {
    if (mode_ == Mode::Text) at_group_start_ = false;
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

  void text_char(char32_t cp) {
    // Line ends in the file are the writer's wrapping, not text.
    if (cp == '\r' || cp == '\n') return;
    if (consumed()) return;
    emit(cp);
  }

  // Text a skipped group holds, or a \uN's fallback character: true when `cp`
  // goes unseen.
  bool consumed() {
    if (state_.skip) return true;
    if (skip_fallback_ > 0) {
      --skip_fallback_;
      return true;
    }
    return false;
  }

  // The character after a backslash.
  void escaped(char32_t cp) {
    mode_ = Mode::Text;
    if (cp < 0x80 && is_letter(static_cast<char>(cp))) {
      mode_ = Mode::Word;
      name_[0] = static_cast<char>(cp);
      name_length_ = 1;
      has_param_ = false;
      negative_ = false;
      param_ = 0;
      return;
    }
    if (cp == '\'') {
      mode_ = Mode::Hex;
      hex_ = 0;
      hex_digits_ = 0;
      return;
    }
    if (cp == '*') {
      if (escape_at_group_start_) state_.skip = true;
      return;
    }
    if (consumed()) return;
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

  void finish_hex() {
    mode_ = Mode::Text;
    if (consumed()) return;
    if (hex_digits_ == 2) {
      if (char32_t cp = cp1252(static_cast<unsigned>(hex_)); cp != 0) emit(cp);
    }
  }

  void start_param(unsigned char digit, bool negative) {
    mode_ = Mode::Param;
    has_param_ = true;
    negative_ = negative;
    param_ = digit - '0';
  }

  // The byte after a control word: its delimiter space belongs to it; any
  // other byte is read as text (or is the first of a \bin's bytes).
  void end_word(unsigned char b) {
    finish_word();
    if (b == ' ') return;
    if (mode_ == Mode::Bin)
      byte(b);
    else
      text_byte(b);
  }

  void finish_word() {
    mode_ = Mode::Text;
    const int64_t param = negative_ ? -param_ : param_;
    // Words longer than any RTF knows are unknown.
    WordInfo info;
    if (name_length_ <= kMaxName) {
      auto it = words().find(std::string_view(name_.data(), name_length_));
      if (it != words().end()) info = it->second;
    }

    // Binary data is skipped wherever it stands, or its bytes would be read
    // as RTF.
    if (info.word == Word::Bin) {
      if (!state_.skip && skip_fallback_ > 0) --skip_fallback_;
      if (param > 0) {
        mode_ = Mode::Bin;
        bin_left_ = static_cast<uint64_t>(param);
      }
      return;
    }
    if (consumed()) return;
    switch (info.word) {
      case Word::Par: end_line(); break;
      case Word::Space: emit(' '); break;
      case Word::Char: emit(info.cp); break;
      case Word::Bold: state_.bold = !has_param_ || param != 0; break;
      case Word::Italic: state_.italic = !has_param_ || param != 0; break;
      case Word::Plain: state_.bold = state_.italic = false; break;
      case Word::UnicodeSkip: state_.uc = static_cast<uint16_t>(std::clamp<int64_t>(param, 0, 0xffff)); break;
      case Word::Unicode:
        if (has_param_) unicode(param);  // a bare \u is no escape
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
      add(0xfffd);
    }
  }

  void emit(char32_t cp) {
    flush_surrogate();
    if (cp < 0x20 || cp == 0x7f) return;  // tabs, carriage returns, other controls
    add(cp);
  }

  // The line as it is kept: runs of white space one space, none at its
  // start (nor, by end_line, at its end).
  void add(char32_t cp) {
    if (utf8::is_space(cp)) {
      gap_ = line_chars_ > 0;
      return;
    }
    if (gap_) {
      put(' ');
      gap_ = false;
    }
    put(cp);
  }

  bool keeping() const { return out_.lines.size() < limits_.max_lines; }

  void put(char32_t cp) {
    ++line_chars_;
    if (!keeping()) return;  // counted only
    if (line_chars_ <= limits_.max_line_chars)
      utf8::append(line_, cp);
    else
      cut_ = true;
  }

  void end_line() {
    flush_surrogate();
    gap_ = false;
    if (line_chars_ > 0) {
      ++out_.line_count;
      if (keeping()) {
        if (cut_) line_ += "\xe2\x80\xa6";
        out_.lines.push_back(std::move(line_));
      }
    }
    line_.clear();
    line_chars_ = 0;
    cut_ = false;
  }

  static constexpr size_t kMaxName = 32;

  RtfLimits limits_;
  Mode mode_ = Mode::Text;
  GroupState state_;
  GroupStack groups_;
  bool at_group_start_ = false;
  bool escape_at_group_start_ = false;
  unsigned skip_fallback_ = 0;
  char32_t high_surrogate_ = 0;
  // A UTF-8 sequence under way.
  std::array<unsigned char, 4> seq_{};
  int pending_ = 0;
  int need_ = 0;
  // A control word under way.
  std::array<char, kMaxName> name_{};
  size_t name_length_ = 0;
  bool has_param_ = false;
  bool negative_ = false;
  int64_t param_ = 0;
  // A hex escape under way.
  int hex_ = 0;
  int hex_digits_ = 0;
  uint64_t bin_left_ = 0;
  // The line under way.
  std::string line_;
  size_t line_chars_ = 0;
  bool gap_ = false;
  bool cut_ = false;
  RtfText out_;
};

RtfReader::RtfReader(RtfLimits limits) : m_(std::make_unique<Machine>(limits)) {}
RtfReader::~RtfReader() = default;
void RtfReader::feed(std::string_view bytes) { m_->feed(bytes); }
std::optional<RtfText> RtfReader::finish() { return m_->finish(); }

std::optional<RtfText> parse_rtf(std::string_view bytes, RtfLimits limits) {
  RtfReader reader(limits);
  reader.feed(bytes);
  return reader.finish();
}

namespace {

// Ends a read from inside its piece callback.
struct StopReading {
  RtfFileRead::Outcome outcome;
  std::string error;
};

}  // namespace

RtfFileRead parse_rtf_file(const std::filesystem::path& path, RtfLimits limits, const std::atomic<bool>* cancel) {
  constexpr std::string_view kSignature = "{\\rtf";
  RtfFileRead result;
  RtfReader reader(limits);
  std::string head;  // the first bytes, until the signature is checked
  try {
    const bool whole = text_file::read_in_pieces(path, kMaxRtfFileBytes, [&](std::string_view piece) {
      if (cancel && cancel->load(std::memory_order_relaxed))
        throw StopReading{RtfFileRead::Outcome::Unreadable, "cancelled"};
      if (head.size() < kSignature.size()) {
        head.append(piece.substr(0, kSignature.size() - head.size()));
        if (head.size() == kSignature.size() && head != kSignature)
          throw StopReading{RtfFileRead::Outcome::Refused, "not an RTF document: '" + utf8_of(path) + "'"};
      }
      reader.feed(piece);
    });
    if (!whole)
      throw StopReading{RtfFileRead::Outcome::Refused, "file too large: '" + utf8_of(path) + "' holds more than " +
                                                           std::to_string(kMaxRtfFileBytes) + " bytes"};
    if (head != kSignature)
      throw StopReading{RtfFileRead::Outcome::Refused, "not an RTF document: '" + utf8_of(path) + "'"};
  } catch (const StopReading& stop) {
    result.outcome = stop.outcome;
    result.error = stop.error;
    return result;
  } catch (const text_file::NotRegularFile& e) {
    result.outcome = RtfFileRead::Outcome::Refused;
    result.error = e.what();
    return result;
  } catch (const text_file::ReadError& e) {
    result.outcome = RtfFileRead::Outcome::Unreadable;
    result.error = e.what();
    return result;
  }
  result.text = reader.finish();
  result.outcome = result.text ? RtfFileRead::Outcome::Text : RtfFileRead::Outcome::NoText;
  return result;
}

std::string font_style_of(const RtfText& text) {
  if (text.bold && text.italic) return "bold italic";
  if (text.bold) return "bold";
  if (text.italic) return "italic";
  return "normal";
}

}  // namespace orv::content
