#pragma once
// The settings file on disk: loading it at start and saving it at Escape.
#include <filesystem>

#include "settings/settings_table.hpp"

namespace orv::settings {

// Removes the temporaries of saves that were killed, then reads the file at
// `path` onto `s` (settings_codec.hpp), writing one console line per member
// it ignores. No file: returns false and changes nothing. Throws orv::Error
// when the file cannot be read or holds no settings object.
bool load_file(const std::filesystem::path& path, Settings& s);

// Replaces the file at `path` with `s` in the exact one-line form. Throws
// orv::Error when it cannot.
void save_file(const std::filesystem::path& path, const Settings& s);

}  // namespace orv::settings
