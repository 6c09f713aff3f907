/*
 * Gives each test a scratch directory under the system temp path and removes it when the owning
 * object dies. TempAppDir puts a copy of the program in one, so settings and runs stay apart from
 * the build tree, and TinyTmpfs mounts a small filesystem over one.
 */
#include "support/app_dir.hpp"

#include <stdlib.h>

#include <stdexcept>

namespace orv::test {
namespace {
std::filesystem::path make_dir(const char* stem) {
  std::string tmpl = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
  // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
  // real name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}
}  // namespace

TempDir::TempDir(const char* stem) : dir_(make_dir(stem)) {}
TempDir::~TempDir() {
  std::error_code ec;
  // A test may have taken write permission away, which would stop remove_all; the error code keeps
  // the destructor from throwing.
  std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(dir_, ec);
}

void copy_program_into(const std::filesystem::path& dir) {
  std::filesystem::copy_file(ORVANTA_EXE, dir / "orvanta");
  for (const char* module : {ORVANTA_IMAGES_LIB, ORVANTA_HTTP_LIB})
    std::filesystem::copy_file(module, dir / std::filesystem::path(module).filename());
}

TempAppDir::TempAppDir() : dir_("orvanta-app") { copy_program_into(dir_.path()); }

void TempAppDir::write_settings(const std::string& json) const { write_file(settings_path(), json); }
std::string TempAppDir::read_settings() const { return read_file(settings_path()); }
bool TempAppDir::has_settings() const { return std::filesystem::exists(settings_path()); }

std::unique_ptr<Process> TempAppDir::start(const std::filesystem::path& cwd) const {
  return std::make_unique<Process>(std::vector<std::string>{exe().string()}, cwd.empty() ? dir_.path() : cwd);
}

}  // namespace orv::test

#include <sys/mount.h>

#include <fstream>
#include <vector>

namespace orv::test {

TinyTmpfs::TinyTmpfs(int kilobytes) {
  std::string opts = "size=" + std::to_string(kilobytes) + "k";
  mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, opts.c_str()) == 0;
}

TinyTmpfs::~TinyTmpfs() {
  // Runs before dir_ is destroyed, so the directory is no longer a mount point when it is removed.
  if (mounted_) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

// Call only when mounted() is true; otherwise the loops fill the disk behind the temp directory.
void TinyTmpfs::fill() {
  std::ofstream out(dir_.path() / "filler", std::ios::binary);
  std::vector<char> block(4096, 'x');
  while (out.write(block.data(), static_cast<std::streamsize>(block.size()))) {
  }
  out.close();
  // Whatever a partial block left.
  std::ofstream tail(dir_.path() / "filler2", std::ios::binary);
  while (tail.put('x')) {
  }
}

}  // namespace orv::test
