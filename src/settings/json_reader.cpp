/*
 * Turns JSON text into nlohmann::json values by moving one cursor, i_, through a view of the text.
 * read_document chooses a reader by the first character of each value and keeps unfinished
 * containers on its own stack instead of recursing. The helpers start at the cursor and leave it
 * just past what they consumed, so the next one can carry on from there. Errors throw with the
 * line and column worked out from an offset, and no partial document is returned.
 */
#include "settings/json_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "util/error.hpp"
#include "util/utf8.hpp"

namespace orv::settings {
namespace {

using nlohmann::json;

constexpr char32_t kReplacement = 0xfffd;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether a number that std::from_chars found out of range lies beyond the
// largest double (true) or below the smallest (false): the sign of its
// decimal magnitude, the place of its first significant digit plus its
// exponent. `token` is a JSON number with a non-zero digit.
bool is_overflow(std::string_view token) {
  // For 1e400 the sum is 1 digit before the point, no leading zeros and exponent 400: 401 is above
  // 0, so it overflows. For 0.001e-400 it is 1 - 3 - 400 = -402, so it underflows.
  size_t i = token[0] == '-' ? 1 : 0;
  long long int_digits = 0, leading_zeros = 0;
  bool after_point = false, significant = false;
  for (; i < token.size() && token[i] != 'e' && token[i] != 'E'; ++i) {
    if (token[i] == '.') {
      after_point = true;
      continue;
    }
    if (!after_point) ++int_digits;
    // Zeros on both sides of the point count until the first other digit, so 0.001 gives 1 - 3 =
    // -2, matching 0.1 * 10^-2.
    if (!significant) {
      if (token[i] == '0')
        ++leading_zeros;
      else
        significant = true;
    }
  }
  long long exponent = 0;
  if (i < token.size()) {
    ++i;
    const bool negative = token[i] == '-';
    if (token[i] == '-' || token[i] == '+') ++i;
    // Saturated: far beyond the range of a double, the exponent decides alone.
    for (; i < token.size(); ++i) exponent = std::min(exponent * 10 + (token[i] - '0'), 1000000000LL);
    if (negative) exponent = -exponent;
  }
  return int_digits - leading_zeros + exponent > 0;
}

// Holds a view and not a copy, so the text must outlive the reader. Nothing moves i_ back to the
// start, so one Reader serves one document.
class Reader {
 public:
  explicit Reader(std::string_view text) : t_(text) {}

  // The outer loop starts a value; the inner one stores a finished value and closes what ends
  // after it. In [1,[2]] the 1 is stored and the comma leads back to the outer loop. After the 2,
  // the first ']' makes [2] the finished value, which is stored in the outer array, and the second
  // ']' finishes that array in turn.
  json read_document() {
    // Containers under construction; a finished value goes into the top one.
    struct Frame {
      json value;
      std::string key;  // in an object: the key of the member being read
    };
    std::vector<Frame> open;
    skip_space();
    for (;;) {
      json done;
      const char c = next_char("a value");
      if (c == '{' || c == '[') {
        ++i_;
        Frame f{c == '{' ? json::object() : json::array(), {}};
        skip_space();
        // Only an empty container may close here. In [1,] the ']' follows a comma, so it is taken
        // for the start of a value and refused by read_literal; {"a":1,} fails likewise in
        // read_key.
        if (!at_end() && t_[i_] == (c == '{' ? '}' : ']')) {
          ++i_;
          done = std::move(f.value);
        } else {
          if (c == '{') f.key = read_key();
          open.push_back(std::move(f));
          continue;
        }
      } else if (c == '"') {
        done = read_string();
      } else if (c == '-' || is_digit(c)) {
        done = read_number();
      } else {
        done = read_literal();
      }
      // Store the value, then close every container that ends here.
      for (;;) {
        // With no container left open this was the outermost value, so only white space may
        // follow.
        if (open.empty()) {
          skip_space();
          if (!at_end()) fail("unexpected '" + printable(t_[i_]) + "' after the value");
          return done;
        }
        Frame& top = open.back();
        const bool object = top.value.is_object();
        if (object)
          top.value[top.key] = std::move(done);  // of a key given twice the last counts
        else
          top.value.push_back(std::move(done));
        skip_space();
        const char d = next_char(object ? "',' or '}'" : "',' or ']'");
        if (d == ',') {
          ++i_;
          skip_space();
          if (object) top.key = read_key();
          break;
        }
        if (d != (object ? '}' : ']'))
          fail(std::string("expected ") + (object ? "',' or '}'" : "',' or ']'") + ", found '" + printable(d) + "'");
        ++i_;
        // Moved out before the pop, which destroys the frame that top refers to. The container is
        // now the finished value for the frame below.
        done = std::move(top.value);
        open.pop_back();
      }
    }
  }

 private:
  std::string_view t_;
  size_t i_ = 0;

  bool at_end() const { return i_ >= t_.size(); }

  [[noreturn]] void fail(const std::string& what) const { fail_at(i_, what); }

  [[noreturn]] void fail_at(size_t at, const std::string& what) const {
    size_t line = 1, line_start = 0;
    for (size_t k = 0; k < at && k < t_.size(); ++k) {
      if (t_[k] == '\n') ++line, line_start = k + 1;
    }
    throw Error("parse error at line " + std::to_string(line) + ", column " + std::to_string(at - line_start + 1) +
                ": " + what);
  }

  // Bytes outside printable ASCII appear as \xNN, so a message never carries half of a multi-byte
  // sequence.
  static std::string printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7f) return std::string(1, c);
    char buf[8];
    std::snprintf(buf, sizeof buf, "\\x%02x", u);
    return buf;
  }

  // Looks without advancing. Since it throws at the end of the text, callers may index t_[i_]
  // directly after it.
  char next_char(const char* expected) const {
    if (at_end()) fail(std::string("unexpected end of input; expected ") + expected);
    return t_[i_];
  }

  void skip_space() {
    while (!at_end() && (t_[i_] == ' ' || t_[i_] == '\t' || t_[i_] == '\n' || t_[i_] == '\r')) ++i_;
  }

  // A member's key and its colon; leaves i_ at the value.
  std::string read_key() {
    if (next_char("a string key") != '"') fail("expected a string key, found '" + printable(t_[i_]) + "'");
    std::string key = read_string();
    skip_space();
    if (next_char("':'") != ':') fail("expected ':', found '" + printable(t_[i_]) + "'");
    ++i_;
    skip_space();
    return key;
  }

  unsigned read_hex4() {
    // i_ never passes the end of the text, so this subtraction cannot wrap around.
    if (t_.size() - i_ < 4) fail("unexpected end of input in a \\u escape");
    unsigned v = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = t_[i_];
      unsigned d;
      if (is_digit(c))
        d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        fail("a \\u escape needs four hexadecimal digits");
      v = v * 16 + d;
      ++i_;
    }
    return v;
  }

  // i_ at the opening quote; leaves it after the closing one.
  std::string read_string() {
    ++i_;
    std::string out;
    for (;;) {
      // Ordinary bytes are copied in whole stretches, up to a quote, a backslash, a control byte
      // or the end of the text.
      const size_t run = i_;
      while (!at_end() && t_[i_] != '"' && t_[i_] != '\\' && static_cast<unsigned char>(t_[i_]) >= 0x20) ++i_;
      if (i_ > run) {
        // Multi-byte sequences hold no ASCII, so a run ends between two of them.
        const std::string_view bytes = t_.substr(run, i_ - run);
        // The validator's offset is relative to the run, so the run's start is added to place the
        // error in the whole text.
        if (auto bad = utf8::validate(bytes)) fail_at(run + bad->offset, "invalid UTF-8 in a string");
        out.append(bytes);
      }
      const char c = next_char("the end of the string");
      ++i_;
      if (c == '"') return out;
      // The run stopped at this byte and it is neither quote nor backslash, so it must be a
      // control character. i_ is already past it, hence i_ - 1 in the error.
      if (c != '\\') {
        char buf[64];
        std::snprintf(buf, sizeof buf, "control character U+%04X in a string must be escaped",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        fail_at(i_ - 1, buf);
      }
      const char e = next_char("an escape");
      ++i_;
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': utf8::append(out, read_escaped_code_point()); break;
        default: fail_at(i_ - 1, "invalid escape '\\" + printable(e) + "'");
      }
    }
  }

  // After "\u": the code point, joining a surrogate pair. A surrogate that is
  // not part of a pair cannot be UTF-8 text: it reads as U+FFFD, and an escape
  // after a lone high surrogate is read on its own.
  char32_t read_escaped_code_point() {
    const unsigned u = read_hex4();
    if (u >= 0xdc00 && u <= 0xdfff) return kReplacement;
    if (u < 0xd800 || u > 0xdbff) return u;
    if (t_.size() - i_ >= 6 && t_[i_] == '\\' && t_[i_ + 1] == 'u') {
      const size_t back = i_;
      i_ += 2;
      const unsigned low = read_hex4();
      if (low >= 0xdc00 && low <= 0xdfff) return 0x10000 + ((u - 0xd800) << 10) + (low - 0xdc00);
      i_ = back;
    }
    return kReplacement;
  }

  json read_number() {
    const size_t start = i_;
    auto digits = [&] {
      const size_t from = i_;
      while (!at_end() && is_digit(t_[i_])) ++i_;
      if (i_ == from) fail(at_end() ? "unexpected end of input in a number" : "expected a digit in a number");
    };
    if (t_[i_] == '-') ++i_;
    // A leading 0 stands alone. In 01 the number ends after the 0, and read_document then refuses
    // the 1.
    if (!at_end() && t_[i_] == '0')
      ++i_;
    else
      digits();
    bool integral = true;
    if (!at_end() && t_[i_] == '.') {
      integral = false;
      ++i_;
      digits();
    }
    if (!at_end() && (t_[i_] == 'e' || t_[i_] == 'E')) {
      integral = false;
      ++i_;
      if (!at_end() && (t_[i_] == '+' || t_[i_] == '-')) ++i_;
      digits();
    }
    const std::string_view token = t_.substr(start, i_ - start);
    const char* first = token.data();
    const char* last = token.data() + token.size();
    // The sign picks the stored type: signed with a minus, unsigned without, a split that
    // integral_in_range later relies on. -0 becomes the integer 0, while -0.0 goes on as a double
    // and keeps its sign.
    if (integral) {
      if (token[0] == '-') {
        std::int64_t v = 0;
        if (std::from_chars(first, last, v).ec == std::errc{}) return json(v);
      } else {
        std::uint64_t v = 0;
        if (std::from_chars(first, last, v).ec == std::errc{}) return json(v);
      }
      // Beyond 64 bits: a double, as nlohmann reads it.
    }
    double d = 0;
    const auto res = std::from_chars(first, last, d);
    // from_chars leaves d unchanged when the result is out of range, so the value is chosen here.
    if (res.ec == std::errc::result_out_of_range) {
      d = is_overflow(token) ? std::numeric_limits<double>::infinity() : 0.0;
      if (token[0] == '-') d = -d;
    } else if (res.ec != std::errc{} || res.ptr != last) {
      fail_at(start, "invalid number");
    }
    return json(d);
  }

  json read_literal() {
    for (const auto& [word, value] : {std::pair<std::string_view, json>{"true", json(true)},
                                      std::pair<std::string_view, json>{"false", json(false)},
                                      std::pair<std::string_view, json>{"null", json(nullptr)}}) {
      // The caller has seen a character at i_, so substr cannot throw. Only the prefix is
      // compared: in "truex" the word true is taken and the x is refused afterwards.
      if (t_.substr(i_, word.size()) == word) {
        i_ += word.size();
        return value;
      }
    }
    fail("unexpected '" + printable(t_[i_]) + "'; expected a value");
  }
};

}  // namespace

nlohmann::json parse_json(std::string_view text) { return Reader(text).read_document(); }

const char* kind_of(const nlohmann::json& j) {
  switch (j.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::object: return "an object";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::boolean: return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    default: return "an unknown value";
  }
}

}  // namespace orv::settings
