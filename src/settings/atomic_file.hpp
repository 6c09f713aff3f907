#pragma once
// Replacing a file as a whole: the new content goes to a temporary file beside
// it, is flushed to disk and renamed over the old one. A crash, a kill or a
// full disk leaves either the old file or the new one, never a mix and never
// an empty file.
//
// The save never does less than a plain write would:
// - a symbolic link is written through: the file it names is replaced and the
//   link stays (a dangling link: the file is created where it points);
// - a file that may not be opened for writing fails as a plain write fails
//   (a read-only settings file stays as it is: "Permission denied");
// - a writable file in a folder that may not be written is rewritten in place
//   (cut, written, flushed), since nothing can be put beside it;
// - a device or a FIFO is written to, never replaced;
// - the replacement keeps the file's mode, and its owner where allowed.
#include <filesystem>
#include <string>

namespace orv::settings {

// Throws orv::Error ("cannot write {path}: {reason}") when any step fails; the
// old file is then untouched (unless it was being rewritten in place) and no
// temporary file is left behind.
void replace_file(const std::filesystem::path& path, const std::string& content);

// Removes the temporary files that saves of `path` left when they were killed
// before their rename ("{name}.tmp-XXXXXX", beside the path and beside the
// file its links name). Only one program saves there, so at start none is in
// use. Silent: what cannot be removed stays.
void remove_stale_temporaries(const std::filesystem::path& path);

// `path` with its symbolic links followed to the end, each relative one from
// the folder holding it; a dangling link gives the path it names. Throws
// orv::Error on a loop.
std::filesystem::path resolve_links(const std::filesystem::path& path);

}  // namespace orv::settings
