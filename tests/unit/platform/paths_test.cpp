// Paths are UTF-8 inside the program and reach the system in its own form
// (wide on Windows): a folder and a file named outside ASCII must work for
// every file the program reads or writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "settings/atomic_file.hpp"
#include "ticker/text_file.hpp"
#include "util/app_paths.hpp"
#include "util/path_text.hpp"

namespace orv {
namespace {

namespace fs = std::filesystem;

// A fresh folder named outside ASCII (Latin, Greek, CJK, an emoji), removed
// afterwards.
class NonAsciiFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / (fs::path(u8"Orvanta Grüße Ελλάδα 東京 ✓ ") += std::to_string(rd()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // The UTF-8 text of a path inside the folder, as the program holds paths.
  std::string utf8(const std::string& name) const { return utf8_of(dir_ / path_from_utf8(name)); }
  fs::path dir_;
};

TEST_F(NonAsciiFolder, Utf8TextOfAPathRoundTrips) {
  const std::string text = utf8("naïve ✓.txt");
  EXPECT_NE(text.find("Grüße Ελλάδα 東京 ✓"), std::string::npos) << text;
  EXPECT_EQ(utf8_of(path_from_utf8(text)), text);
}

TEST_F(NonAsciiFolder, TextFileIsReadAndWatched) {
  const fs::path file = path_from_utf8(utf8("Schlagzeilen ✓.txt"));
  {
    std::ofstream out(file, std::ios::binary);
    out << "  Grüße aus 東京 \r\n";
  }
  EXPECT_EQ(text_file::read_text_file(file, text_file::Decoding::Strict), "Grüße aus 東京");
  const auto first = text_file::probe(file, std::nullopt);
  EXPECT_EQ(first.state, text_file::Probe::State::Changed);
  EXPECT_EQ(text_file::probe(file, first.mtime).state, text_file::Probe::State::Unchanged);
  EXPECT_EQ(text_file::probe(path_from_utf8(utf8("fehlt ✗.txt")), std::nullopt).state,
            text_file::Probe::State::Missing);
}

TEST_F(NonAsciiFolder, SettingsFileIsReplacedWhole) {
  const fs::path file = path_from_utf8(utf8("settings.txt"));
  settings::replace_file(file, "{\"a\": 1}");
  settings::replace_file(file, "{\"b\": 2}");
  std::ifstream in(file, std::ios::binary);
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "{\"b\": 2}");
  // Nothing of the replacement is left beside it.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(dir_)) {
    (void)e;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(NonAsciiFolder, MissingFileIsReportedWithItsName) {
  try {
    text_file::read_text_file(path_from_utf8(utf8("fehlt ✗.txt")), text_file::Decoding::Strict);
    FAIL() << "no error";
  } catch (const std::exception& e) {
    EXPECT_NE(std::string(e.what()).find("fehlt ✗.txt"), std::string::npos) << e.what();
  }
}

TEST(AppDir, IsTheFolderOfTheRunningProgram) {
  const fs::path dir = get_app_dir();
  EXPECT_TRUE(dir.is_absolute());
  EXPECT_TRUE(fs::is_directory(dir));
}

}  // namespace
}  // namespace orv
