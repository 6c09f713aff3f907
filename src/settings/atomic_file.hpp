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
// - a writable file in a folder that may not be written is not rewritten in
//   place: cut and written, it would be lost to a full disk or a kill halfway,
//   so the save fails ("Permission denied") and the old file stays whole;
// - a device or a FIFO is written to, never replaced;
// - the replacement keeps the file's mode, and its owner where allowed.
#include <filesystem>
#include <functional>
#include <string>

namespace orv::settings {

// Throws orv::Error ("cannot write {path}: {reason}") when any step fails; the
// old file is then untouched and no temporary file is left behind.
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

// The steps of a replacement, in order.
enum class ReplaceStep { create_temporary, write, flush, rename, sync_folder };

// For tests: `hook` runs before each step of every replacement on this
// thread's process. A non-zero result makes that step fail with that error
// number (ENOSPC: a full disk); a hook may also end the process there (a
// crash between two steps). An empty hook removes it.
void set_replace_hook(std::function<int(ReplaceStep)> hook);

}  // namespace orv::settings
