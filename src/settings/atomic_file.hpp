#pragma once
// Replacing a file as a whole: the new content goes to a temporary file beside
// it, is flushed to disk and renamed over the old one. A crash, a kill or a
// full disk leaves either the old file or the new one, never a mix and never
// an empty file.
#include <filesystem>
#include <string>

namespace orv::settings {

// Throws orv::Error ("cannot write {path}: {reason}") when any step fails; the
// old file is then untouched and no temporary file is left behind.
void replace_file(const std::filesystem::path& path, const std::string& content);

}  // namespace orv::settings
