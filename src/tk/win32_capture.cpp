// The desktop capture through GDI: one BitBlt of the rectangle from the
// desktop window's device context into a bitmap compatible with it, whose
// bits are read as rows of blue, green, red and an unused byte.
#include <windows.h>

#include <vector>

#include "tk/desktop.hpp"

namespace tk::desktop {
namespace {

// Every handle the attempt takes, given back in this order when it goes: the
// bitmap, the memory context, the screen's context.
struct Handles {
  HWND desktop = nullptr;
  HDC screen = nullptr;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  ~Handles() {
    // The bitmap cannot be deleted while the memory context holds it.
    if (memory && previous) SelectObject(memory, previous);
    if (bitmap) DeleteObject(bitmap);
    if (memory) DeleteDC(memory);
    if (screen) ReleaseDC(desktop, screen);
  }
};

}  // namespace

std::optional<orv::images::Rgb> capture_rect(Interp&, int x, int y, int width, int height, const std::string&, bool) {
  if (width <= 0 || height <= 0) return std::nullopt;
  Handles h;
  h.desktop = GetDesktopWindow();
  h.screen = GetWindowDC(h.desktop);
  if (!h.screen) return std::nullopt;
  h.memory = CreateCompatibleDC(h.screen);
  if (!h.memory) return std::nullopt;
  h.bitmap = CreateCompatibleBitmap(h.screen, width, height);
  if (!h.bitmap) return std::nullopt;
  h.previous = SelectObject(h.memory, h.bitmap);
  if (!h.previous || h.previous == HGDI_ERROR) return std::nullopt;
  // The rectangle as it is, also where it reaches beyond the screen: what GDI
  // gives there is what the picture holds.
  if (!BitBlt(h.memory, 0, 0, width, height, h.screen, x, y, SRCCOPY)) return std::nullopt;

  BITMAP bm{};
  if (!GetObjectW(h.bitmap, sizeof bm, &bm)) return std::nullopt;
  // Only 4 bytes a pixel, rows of exactly 4 * width bytes, is understood.
  if (bm.bmBitsPixel != 32 || bm.bmWidthBytes != bm.bmWidth * 4) return std::nullopt;
  const size_t size = static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 4;
  std::vector<unsigned char> bits(size);
  if (GetBitmapBits(h.bitmap, static_cast<LONG>(size), bits.data()) != static_cast<LONG>(size)) return std::nullopt;

  orv::images::Rgb picture;
  picture.width = bm.bmWidth;
  picture.height = bm.bmHeight;
  picture.pixels.resize(static_cast<size_t>(bm.bmWidth) * bm.bmHeight * 3);
  const unsigned char* in = bits.data();
  unsigned char* out = picture.pixels.data();
  for (size_t i = 0, n = static_cast<size_t>(bm.bmWidth) * bm.bmHeight; i < n; ++i, in += 4, out += 3) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
  }
  return picture;
}

}  // namespace tk::desktop
