#pragma once
// A temporary application directory holding a copy of the built program (the
// program finds its settings beside its own executable), and the program run
// from it.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "support/process.hpp"

namespace orv::test {

// A temporary directory removed with its content (named <stem>-XXXXXX).
class TempDir {
 public:
  TempDir() : TempDir("orvanta-test") {}
  explicit TempDir(const char* stem);
  ~TempDir();
  const std::filesystem::path& path() const { return dir_; }
  std::filesystem::path operator/(const std::string& name) const { return dir_ / name; }

 private:
  std::filesystem::path dir_;
};

class TempAppDir {
 public:
  TempAppDir();  // copies build/orvanta and its image module into a new directory
  TempAppDir(const TempAppDir&) = delete;
  TempAppDir& operator=(const TempAppDir&) = delete;

  const std::filesystem::path& path() const { return dir_.path(); }
  std::filesystem::path exe() const { return dir_ / "orvanta"; }
  std::filesystem::path settings_path() const { return dir_ / "settings.txt"; }
  void write_settings(const std::string& json) const;
  std::string read_settings() const;
  bool has_settings() const;

  // Starts the program (from `cwd`, the app directory by default).
  std::unique_ptr<Process> start(const std::filesystem::path& cwd = {}) const;

 private:
  TempDir dir_;
};

// Copies the built program and its image module into `dir`.
void copy_program_into(const std::filesystem::path& dir);

}  // namespace orv::test

namespace orv::test {

// A tiny tmpfs mounted on a temporary directory, for "disk full" tests. Needs
// root (mount); mounted() tells whether it worked.
class TinyTmpfs {
 public:
  explicit TinyTmpfs(int kilobytes = 64);
  ~TinyTmpfs();
  bool mounted() const { return mounted_; }
  const std::filesystem::path& path() const { return dir_.path(); }
  // Fills the remaining space with a filler file.
  void fill();

 private:
  TempDir dir_;
  bool mounted_ = false;
};

}  // namespace orv::test
