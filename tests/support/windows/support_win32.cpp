// The test support that GUI tests use, for the Windows test programs: the
// display is Wine's (already there), screenshots come from GDI, temporary
// folders from the file system library.
#include "support/app_dir.hpp"
#include "support/display.hpp"
#include "support/pictures.hpp"
#include "support/process.hpp"

// After our headers: windows.h defines `near` as a macro.
#include <windows.h>

#include <cstdint>
#include <random>
#include <stdexcept>

namespace orv::test {

const std::string& ensure_display() {
  static const std::string none;
  return none;
}

Screenshot::Screenshot() {
  width_ = GetSystemMetrics(SM_CXSCREEN);
  height_ = GetSystemMetrics(SM_CYSCREEN);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = width_;
  bi.bmiHeader.biHeight = -height_;  // top-down
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, width_, height_, screen, 0, 0, SRCCOPY | CAPTUREBLT);
  GdiFlush();
  rgb_.resize(static_cast<size_t>(width_) * height_ * 3);
  const auto* p = static_cast<const uint8_t*>(bits);
  for (size_t i = 0, n = static_cast<size_t>(width_) * height_; i < n; ++i) {
    rgb_[i * 3] = p[i * 4 + 2];
    rgb_[i * 3 + 1] = p[i * 4 + 1];
    rgb_[i * 3 + 2] = p[i * 4];
  }
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
}

Pixel Screenshot::at(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return {};
  size_t i = (static_cast<size_t>(y) * width_ + x) * 3;
  return {rgb_[i], rgb_[i + 1], rgb_[i + 2]};
}

namespace {
std::filesystem::path make_dir(const char* stem) {
  std::random_device rd;
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto dir = std::filesystem::temp_directory_path() / (std::string(stem) + "-" + std::to_string(rd()));
    std::error_code ec;
    if (std::filesystem::create_directory(dir, ec)) return dir;
  }
  throw std::runtime_error("cannot make a temporary folder");
}
}  // namespace

TempDir::TempDir(const char* stem) : dir_(make_dir(stem)) {}
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

}  // namespace orv::test

namespace orv::test {

// No tmpfs to mount on Windows: the tests that need a full disk skip.
TinyTmpfs::TinyTmpfs(int) : dir_("orvanta-tmpfs") {}
TinyTmpfs::~TinyTmpfs() = default;
void TinyTmpfs::fill() {}

}  // namespace orv::test

namespace orv::test {

// No ImageMagick here: a picture of one colour is written as a 24-bit BMP,
// which the program reads by its content whatever the file is called.
std::string plain_picture(const TempDir& dir, const std::string& name, int w, int h, const std::string& colour) {
  const unsigned long rgb = std::stoul(colour.substr(1), nullptr, 16);
  const int row = (w * 3 + 3) / 4 * 4;
  const uint32_t pixels = static_cast<uint32_t>(row) * h;
  std::string bmp(54 + pixels, '\0');
  auto put = [&](size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
  };
  bmp[0] = 'B';
  bmp[1] = 'M';
  put(2, 54 + pixels, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      put(54 + static_cast<size_t>(y) * row + static_cast<size_t>(x) * 3, rgb, 3);  // B, G, R in order
  const std::filesystem::path path = dir / name;
  write_file(path, bmp);
  return path.string();
}

}  // namespace orv::test
