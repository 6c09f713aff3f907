#pragma once
// Opening a file to read it whole: the one step of file reading that differs
// between platforms (file_open_posix.cpp, file_open_win32.cpp). Reading goes
// on with read() on the descriptor.
#include <cstdint>
#include <filesystem>

namespace orv {

// Opens `path` for reading. POSIX: without blocking (a FIFO with no writer
// must not hold the strip still), never as a controlling terminal, and not
// inherited by child processes;
// Windows: by its wide name and in binary mode. Returns the descriptor, or -1
// with errno set.
int open_for_reading(const std::filesystem::path& path);

struct FileFacts {
  bool regular = false;
  bool directory = false;
  std::int64_t size = 0;
};

// fstat() of an open descriptor; false with errno set on failure.
bool file_facts(int fd, FileFacts& out);
// stat() of a path (links followed), without opening it; false with errno set.
bool path_facts(const std::filesystem::path& path, FileFacts& out);

}  // namespace orv
