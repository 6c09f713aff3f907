// Loading the settings at start, saving them at Escape.
#include "settings/settings_store.hpp"

#include <string>
#include <vector>

#include "settings/atomic_file.hpp"
#include "settings/settings_codec.hpp"
#include "ticker/text_file.hpp"
#include "util/console.hpp"

namespace orv::settings {

bool load_file(const std::filesystem::path& path, Settings& s) {
  // Saves killed before their rename leave temporary files (as large as the
  // text); this is the one process that saves here, so none is in use.
  remove_stale_temporaries(path);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  // The text file's reader: a FIFO, a device or a folder in the settings'
  // place is refused, never waited on or read without end.
  std::string text = text_file::read_bytes(path);
  std::vector<std::string> ignored;
  decode(text, s, ignored);
  for (const auto& line : ignored) console_line(line);
  return true;
}

void save_file(const std::filesystem::path& path, const Settings& s) { replace_file(path, encode(s)); }

}  // namespace orv::settings
