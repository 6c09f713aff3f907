// The desktop on Windows: Tk's own focus and -topmost do what the strip
// needs, and the capture is GDI's (win32_capture.cpp).
#include <windows.h>

#include <tk.h>

#include "tk/desktop.hpp"

namespace tk::desktop {

// Tk's screen on Windows is the primary monitor, at 0,0.
Area primary_monitor(Interp& tk) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  if (!main) {
    // No main window: Tk's own call gives its error.
    tk.call({"winfo", "screenwidth", "."});
    return {};
  }
  return {0, 0, WidthOfScreen(Tk_Screen(main)), HeightOfScreen(Tk_Screen(main))};
}

void focus_toplevel(Interp& tk, const std::string& path) {
  if (tk.call({"winfo", "ismapped", path}).str() != "1") return;
  tk.try_call({"focus", "-force", path});
}

// Windows has no protocol errors to survive, and hands the focus back to the
// program's windows itself.
void report_unhandled_errors() {}

// The X11 keeper keeps the path it is given; here there is nothing to keep.
struct FocusKeeper::Impl {};
FocusKeeper::FocusKeeper(Interp&, std::string) {}  // NOLINT(performance-unnecessary-value-param)
FocusKeeper::~FocusKeeper() = default;

// Windows keeps a -topmost window above the others by itself: the strip is
// never covered in a way it has to answer, and there is nothing to watch.
Cover cover_of(Interp&, const std::string&) { return Cover::none; }

// Nor is there anything to call: the X11 watch keeps the callback it is given.
struct StackWatch::Impl {};
StackWatch::StackWatch(Interp&, std::function<void()>) {}  // NOLINT(performance-unnecessary-value-param)
StackWatch::~StackWatch() = default;

// GDI reads the screen itself, the strip included: there is nothing behind it
// to keep.
struct KeptWindowContents::Impl {};
KeptWindowContents::KeptWindowContents(Interp&) {}
KeptWindowContents::~KeptWindowContents() = default;
bool KeptWindowContents::active() const { return false; }

// The user and GDI functions the capture uses are present.
bool capture_available() {
  HMODULE user = GetModuleHandleW(L"user32.dll");
  HMODULE gdi = LoadLibraryW(L"gdi32.dll");
  if (!user || !gdi) return false;
  for (const char* name : {"GetDesktopWindow", "GetWindowDC", "ReleaseDC"}) {
    if (!GetProcAddress(user, name)) return false;
  }
  for (const char* name : {"CreateCompatibleDC", "CreateCompatibleBitmap", "SelectObject", "BitBlt", "GetObjectW",
                           "GetBitmapBits", "DeleteObject", "DeleteDC"}) {
    if (!GetProcAddress(gdi, name)) return false;
  }
  return true;
}

}  // namespace tk::desktop
