#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "util/file_open.hpp"

namespace orv {

int open_for_reading(const std::filesystem::path& path) {
  // The wide name reaches every file, whatever the code page.
  const int fd = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
  // A folder cannot be opened here at all ("Permission denied"); say what
  // POSIX says.
  std::error_code ec;
  if (fd < 0 && errno == EACCES && std::filesystem::is_directory(path, ec)) errno = EISDIR;
  return fd;
}

namespace {
void fill(const struct _stat64& st, FileFacts& out) {
  out.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
  out.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
  out.size = st.st_size;
}
}  // namespace

bool path_facts(const std::filesystem::path& path, FileFacts& out) {
  struct _stat64 st {};
  if (::_wstat64(path.c_str(), &st) != 0) return false;
  fill(st, out);
  return true;
}

bool file_facts(int fd, FileFacts& out) {
  struct _stat64 st {};
  if (::_fstat64(fd, &st) != 0) return false;
  out.regular = (st.st_mode & _S_IFMT) == _S_IFREG;
  out.directory = (st.st_mode & _S_IFMT) == _S_IFDIR;
  out.size = st.st_size;
  return true;
}

}  // namespace orv
