/*
 * Builds the request bodies and sign packets for the device protocols and reads a WLED device's
 * description. The JSON bodies are assembled as ordered objects and serialised by one shared
 * helper, so fields appear in the order they are set. Nothing here keeps state or does I/O;
 * callers shorten names and convert sign text before passing them in.
 */
#include "led/device_wire.hpp"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "util/utf8.hpp"

namespace orv::led {
namespace {

using Json = nlohmann::ordered_json;

// Compact output. Invalid UTF-8 is replaced, where the library's default handler would throw.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

Json rgb_array(Rgb c) { return Json::array({c.r, c.g, c.b}); }

}  // namespace

std::string_view cut_utf8(std::string_view text, size_t limit) {
  if (text.size() <= limit) return text;
  size_t end = 0;
  while (end < text.size()) {
    char32_t cp = 0;
    size_t n = utf8::decode_at(text, end, cp);
    // A step of at least one byte keeps the loop moving. With limit 2, "aé" gives "a", since the
    // two-byte é would end at 3.
    if (n == 0) n = 1;
    if (end + n > limit) break;
    end += n;
  }
  return text.substr(0, end);
}

WledDevice wled_device(std::string_view json_reply) {
  WledDevice d;
  // With exceptions off, a parse error yields a discarded value, which is not an object, so the
  // defaults are returned.
  Json doc = Json::parse(json_reply.begin(), json_reply.end(), nullptr, false);
  if (!doc.is_object()) return d;
  if (auto it = doc.find("effects"); it != doc.end() && it->is_array()) {
    for (size_t i = 0; i < it->size(); ++i) {
      if ((*it)[i].is_string() && (*it)[i].get_ref<const std::string&>() == kWledScrollingText) {
        // The position in the list is the effect's number: third in the list gives 2.
        d.effect = static_cast<int>(i);
        break;
      }
    }
  }
  if (auto state = doc.find("state"); state != doc.end() && state->is_object()) {
    if (auto seg = state->find("seg");
        seg != state->end() && seg->is_array() && !seg->empty() && (*seg)[0].is_object()) {
      if (auto fx = (*seg)[0].find("fx"); fx != (*seg)[0].end() && fx->is_number_integer())
        d.previous_effect = fx->get<int>();
    }
  }
  if (auto info = doc.find("info"); info != doc.end() && info->is_object()) {
    if (auto arch = info->find("arch"); arch != info->end() && arch->is_string()) {
      const std::string& a = arch->get_ref<const std::string&>();
      // Matches only at the start, so longer names beginning with "esp32" count too.
      if (a.rfind("esp32", 0) == 0) d.name_limit = kWledNameLimitEsp32;
    }
  }
  return d;
}

std::string wled_state_body(std::string_view name, Rgb color, int effect) {
  Json seg = Json::object();
  seg["id"] = 0;
  seg["n"] = std::string(name);
  seg["fx"] = effect;
  seg["col"] = Json::array({rgb_array(color)});
  Json body = Json::object();
  body["seg"] = Json::array({seg});
  return dump(body);
}

std::string wled_clear_body(std::optional<int> previous_effect) {
  Json seg = Json::object();
  seg["id"] = 0;
  seg["n"] = "";
  if (previous_effect) seg["fx"] = *previous_effect;
  Json body = Json::object();
  body["seg"] = Json::array({seg});
  return dump(body);
}

std::string awtrix_body(std::string_view text, Rgb color) {
  if (text.empty()) return "";
  char hex[8];
  // The masks keep each part to two digits (300 becomes 2C), so the text and its terminator
  // exactly fill `hex`.
  std::snprintf(hex, sizeof hex, "#%02X%02X%02X", color.r & 0xff, color.g & 0xff, color.b & 0xff);
  Json body = Json::object();
  body["text"] = std::string(text);
  body["color"] = hex;
  return dump(body);
}

// Control characters become spaces, so the result cannot contain the frame's own ETX or EOT.
std::string alpha_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  utf8::for_each_code_point(utf8, [&](char32_t cp) {
    if (cp < 0x20)
      out += ' ';
    else if (cp < 0x7f)
      out += static_cast<char>(cp);
    else
      out += '?';
  });
  return out;
}

std::string alpha_frame(std::string_view sign_text) {
  std::string out(5, '\0');
  out +=
      "\x01"
      "Z00";
  const size_t stx = out.size();
  // The literal is split because "\x02" directly followed by "AA" would be read as one longer hex
  // escape.
  out +=
      "\x02"
      "AA\x1b a";
  out += sign_text;
  out += '\x03';
  unsigned sum = 0;
  // The leading NULs and SOH stay out of the sum, while ETX is in it: the text "A" adds up to
  // 0x164 and is sent as "0164".
  for (size_t i = stx; i < out.size(); ++i) sum += static_cast<unsigned char>(out[i]);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%04X", sum & 0xffff);
  out += hex;
  out += '\x04';
  return out;
}

}  // namespace orv::led
