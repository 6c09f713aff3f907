#pragma once
// preferences.json: the preferences of preferences_table.hpp as one JSON
// object, beside settings.txt.
//
// Reading: an absent member takes its default; a member of the wrong type or
// a value its row refuses takes its default and gives one line naming it;
// members the table does not name are kept and written back as they were.
//
// Writing: replaced as a whole, as settings.txt is (atomic_file.hpp): the
// known members in table order, then the kept ones, two-space indented.
//
// A file that cannot be read or parsed is never overwritten behind the user's
// back: the preferences take their defaults, one console line says so, and the
// file stays as it is until the user changes a preference (which writes it).
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/preferences_table.hpp"

namespace orv::settings {

// Members the table does not name, in the file's order.
using KeptMembers = nlohmann::ordered_json;

// Applies the text of a preferences file onto `p` (every member defaults
// first), keeping unknown members in `kept` and adding a line per refused
// member to `ignored`. Throws orv::Error when the text is not one JSON object.
void decode_preferences(std::string_view text, Preferences& p, KeptMembers& kept, std::vector<std::string>& ignored);

// The file's text for `p` and the kept members.
std::string encode_preferences(const Preferences& p, const KeptMembers& kept);

// "preferences.json" beside the settings file.
std::filesystem::path preferences_file_beside(const std::filesystem::path& settings_file);

// The file on disk, and what it held that the table does not name. UI thread.
class PreferencesFile {
 public:
  explicit PreferencesFile(std::filesystem::path path) : path_(std::move(path)) {}

  // Reads the file onto `p`. No file: defaults, silent. Writes one console
  // line per refused member, and one when the file cannot be read.
  void load(Preferences& p);
  // A preference was changed by the user: the file is written now (also one
  // that could not be read). A failure is one console line.
  void changed(const Preferences& p);
  // At the close: written unless it holds a file that could not be read and
  // nothing was changed. A failure is one console line, also returned.
  std::optional<std::string> save_at_close(const Preferences& p);

  const std::filesystem::path& path() const { return path_; }

 private:
  std::optional<std::string> write(const Preferences& p);

  std::filesystem::path path_;
  KeptMembers kept_ = KeptMembers::object();
  bool held_ = false;  // an unreadable file is kept until a change
};

}  // namespace orv::settings
