#include "settings/atomic_file.hpp"
#include "settings/atomic_file_steps.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <set>
#include <vector>

#include "util/error.hpp"
#include "util/unique_fd.hpp"

namespace orv::settings {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxLinks = 40;  // as the kernel follows them
constexpr const char* kTempInfix = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // mkstemp's XXXXXX

// Writes all of `content` at the descriptor's position; errno on failure.
bool write_all(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// The plain write, for a device or a FIFO, which cannot be replaced by a
// file and holds nothing to lose: written and closed.
void write_to_device(UniqueFd fd, const std::string& content, const std::string& what) {
  if (!write_all(fd.get(), content)) throw_errno(what, errno);
  if (::close(fd.release()) != 0) throw_errno(what, errno);
}

// Runs the test hook before `step`; false (errno set) when it makes the step fail.
bool step_allowed(ReplaceStep step) {
  if (const int err = before_step(step)) {
    errno = err;
    return false;
  }
  return true;
}

bool is_temporary_of(const std::string& name, const std::string& base) {
  const std::string prefix = base + kTempInfix;
  if (name.size() != prefix.size() + kTempSuffixLength || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

void remove_temporaries_beside(const fs::path& path) {
  const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  const std::string base = path.filename().string();
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return;
  std::vector<std::string> stale;
  while (const dirent* e = ::readdir(d.get())) {
    if (is_temporary_of(e->d_name, base)) stale.emplace_back(e->d_name);
  }
  for (const std::string& name : stale) {
    struct stat st {};
    // Only files: nothing a link points at, and no folder.
    if (::fstatat(dirfd(d.get()), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) {
      ::unlinkat(dirfd(d.get()), name.c_str(), 0);
    }
  }
}

}  // namespace

fs::path resolve_links(const fs::path& path) {
  fs::path p = path;
  for (int hops = 0;; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    if (hops == kMaxLinks) throw_errno("cannot resolve " + path.string(), ELOOP);
    std::error_code ec;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) throw_errno("cannot resolve " + path.string(), ec.value());
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
}

void replace_file(const fs::path& path, const std::string& content) {
  const std::string what = "cannot write " + path.string();
  const fs::path target = resolve_links(path);

  // A plain write opens the file for writing: where that is refused (a
  // read-only file), the save fails as well. O_NONBLOCK: a FIFO without a
  // reader is refused instead of waited for.
  UniqueFd existing(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!existing && errno != ENOENT) throw_errno(what, errno);
  struct stat old {};
  if (existing && ::fstat(existing.get(), &old) != 0) throw_errno(what, errno);
  // A device or a FIFO is written to, never replaced by a file.
  if (existing && !S_ISREG(old.st_mode)) return write_to_device(std::move(existing), content, what);

  // Where nothing can be put beside the file (a folder that may not be
  // written) the save fails: rewritten in place, a full disk or a kill
  // halfway would leave a cut-off file, and the old one is kept whole instead.
  std::string tmpl = target.string() + kTempInfix + std::string(kTempSuffixLength, 'X');
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (!step_allowed(ReplaceStep::create_temporary)) throw_errno(what, errno);
  int fd = mkstemp(name.data());
  if (fd < 0) throw_errno(what, errno);
  const bool existed = static_cast<bool>(existing);
  existing.reset();
  std::string tmp(name.data());
  auto fail = [&](const std::string& message) {
    int err = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    throw_errno(message, err);
  };
  // Keep the owner where that is allowed (root saving a user's file), then the mode.
  if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
    (void)!::fchown(fd, old.st_uid, old.st_gid);
  }
  if (fchmod(fd, existed ? (old.st_mode & 07777) : 0644) != 0) fail(what);
  if (!step_allowed(ReplaceStep::write) || !write_all(fd, content)) fail(what);
  if (!step_allowed(ReplaceStep::flush) || ::fsync(fd) != 0) fail(what);
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw_errno(what, err);
  }
  if (!step_allowed(ReplaceStep::rename) || ::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    throw_errno("cannot replace " + path.string(), err);
  }
  // Make the rename itself durable. The file is replaced already: a failure
  // here is not the save's.
  if (!step_allowed(ReplaceStep::sync_folder)) return;
  int dir =
      ::open(target.parent_path().empty() ? "." : target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

void remove_stale_temporaries(const fs::path& path) {
  std::set<fs::path> places{path};
  try {
    places.insert(resolve_links(path));
  } catch (const Error&) {
    // A link loop: only the path itself.
  }
  for (const fs::path& p : places) remove_temporaries_beside(p);
}

}  // namespace orv::settings
