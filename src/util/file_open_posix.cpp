/*
 * Opens files for reading and reports their kind and size through stat calls.
 */
#include <fcntl.h>
#include <sys/stat.h>

#include "util/file_open.hpp"

namespace orv {

int open_for_reading(const std::filesystem::path& path) {
  // A directory opens too; file_facts on the descriptor tells it apart before reading.
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
}

namespace {
// A FIFO, socket or device sets neither flag.
void fill(const struct stat& st, FileFacts& out) {
  out.regular = S_ISREG(st.st_mode);
  out.directory = S_ISDIR(st.st_mode);
  out.size = st.st_size;
}
}  // namespace

bool path_facts(const std::filesystem::path& path, FileFacts& out) {
  struct stat st {};
  // On failure out keeps its earlier contents.
  if (::stat(path.c_str(), &st) != 0) return false;
  fill(st, out);
  return true;
}

bool file_facts(int fd, FileFacts& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  out.regular = S_ISREG(st.st_mode);
  out.directory = S_ISDIR(st.st_mode);
  out.size = st.st_size;
  return true;
}

}  // namespace orv
