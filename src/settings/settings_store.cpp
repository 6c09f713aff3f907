// Loading the settings at start, saving them at Escape.
#include "settings/settings_store.hpp"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/atomic_file.hpp"
#include "settings/settings_codec.hpp"
#include "util/console.hpp"
#include "util/error.hpp"
#include "util/path_text.hpp"

namespace orv::settings {
namespace {

std::string read_whole_file(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) throw_errno("cannot read " + utf8_of(path), EISDIR);
  std::ifstream in(path, std::ios::binary);
  if (!in) throw_errno("cannot open " + utf8_of(path), errno);
  std::ostringstream out;
  out << in.rdbuf();
  if (in.bad()) throw_errno("cannot read " + utf8_of(path), errno);
  return out.str();
}

}  // namespace

bool load_file(const std::filesystem::path& path, Settings& s) {
  // Saves killed before their rename leave temporary files (as large as the
  // text); this is the one process that saves here, so none is in use.
  remove_stale_temporaries(path);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) return false;
  std::string text = read_whole_file(path);
  std::vector<std::string> ignored;
  decode(text, s, ignored);
  for (const auto& line : ignored) console_line(line);
  return true;
}

void save_file(const std::filesystem::path& path, const Settings& s) { replace_file(path, encode(s)); }

}  // namespace orv::settings
