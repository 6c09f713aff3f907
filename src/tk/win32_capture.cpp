// The desktop capture through GDI: one BitBlt of the rectangle from the
// desktop window's device context into a bitmap compatible with it, whose
// bits are read as rows of blue, green, red and an unused byte.
//
// The strip stays out of its own picture: GDI leaves a layered (see-through)
// window out of a BitBlt without CAPTUREBLT, but the strip is opaque when the
// blur is first turned on, and is captured. From Windows 10 2004 on, the
// strip is excluded from capture (SetWindowDisplayAffinity with
// WDA_EXCLUDEFROMCAPTURE) for the time of the BitBlt. Earlier Windows would
// read that value as WDA_MONITOR and capture the strip as a black box, so it
// is not asked there. Wine 8 says it is Windows 7 (or, set to Windows 10,
// build 18362), refuses the call all the same (error 8), and its BitBlt reads
// the X screen, the strip included, layered or not: under Wine the strip
// stays in its own picture.
#include <windows.h>

#include <dwmapi.h>
#include <tk.h>
#include <tkPlatDecls.h>

#include <string>
#include <vector>

#include "tk/desktop.hpp"

#ifndef WDA_EXCLUDEFROMCAPTURE
#define WDA_EXCLUDEFROMCAPTURE 0x00000011
#endif

namespace tk::desktop {
namespace {

// The first build of Windows 10 that knows WDA_EXCLUDEFROMCAPTURE (2004).
constexpr DWORD kExcludeFromCaptureBuild = 19041;

// Whether this Windows knows WDA_EXCLUDEFROMCAPTURE. RtlGetVersion tells the
// version as it is (GetVersionEx tells an unmanifested program Windows 8).
bool knows_exclude_from_capture() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  static const bool known = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return false;
    auto get = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    OSVERSIONINFOW v{};
    v.dwOSVersionInfoSize = sizeof v;
    if (!get || get(&v) != 0) return false;
    return v.dwMajorVersion > 10 || (v.dwMajorVersion == 10 && v.dwBuildNumber >= kExcludeFromCaptureBuild);
  }();
  return known;
}

// The strip's own window: the top-level window that holds Tk's toplevel
// `path`. Null when there is none.
HWND window_of(Interp& tk, const std::string& path) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  Tk_Window w = main ? Tk_NameToWindow(tk.raw(), path.c_str(), main) : nullptr;
  if (!w || !Tk_WindowId(w)) return nullptr;
  HWND hwnd = Tk_GetHWND(Tk_WindowId(w));
  return hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
}

// While one lives, `window` is left out of captures, where this Windows can
// do that; its display affinity is given back when it goes.
class ExcludedFromCapture {
 public:
  explicit ExcludedFromCapture(HWND window) {
    if (!window || !knows_exclude_from_capture() || !GetWindowDisplayAffinity(window, &previous_)) return;
    if (!SetWindowDisplayAffinity(window, WDA_EXCLUDEFROMCAPTURE)) return;
    window_ = window;
    // The desktop composes the screen without it from its next frame on.
    DwmFlush();
  }
  ~ExcludedFromCapture() {
    if (window_) SetWindowDisplayAffinity(window_, previous_);
  }
  ExcludedFromCapture(const ExcludedFromCapture&) = delete;
  ExcludedFromCapture& operator=(const ExcludedFromCapture&) = delete;

 private:
  HWND window_ = nullptr;
  DWORD previous_ = WDA_NONE;
};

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

std::optional<orv::images::Rgb> capture_rect(Interp& tk, int x, int y, int width, int height, const std::string& behind,
                                             bool) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const ExcludedFromCapture excluded(window_of(tk, behind));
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
