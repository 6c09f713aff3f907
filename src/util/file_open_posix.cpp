#include <fcntl.h>
#include <sys/stat.h>

#include "util/file_open.hpp"

namespace orv {

int open_for_reading(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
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
