// The desktop on Windows: the display monitors, Tk's own focus and -topmost
// do what the strip needs, and the capture is GDI's (win32_capture.cpp).
#include <windows.h>

#include <tk.h>

#include <chrono>
#include <string>
#include <vector>

#include "tk/desktop.hpp"

namespace tk::desktop {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kMonitorRefresh = std::chrono::seconds(1);

// The monitors last read. One UI thread, one interpreter with a main window.
struct MonitorCache {
  Clock::time_point read_at;
  bool stale = true;
  std::vector<Monitor> monitors;
};
MonitorCache& cache() {
  static MonitorCache c;
  return c;
}

std::string utf8(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 1) return {};
  std::string out(static_cast<size_t>(n - 1), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
  return out;
}

BOOL CALLBACK add_monitor(HMONITOR handle, HDC, LPRECT, LPARAM data) {
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(handle, &info)) return TRUE;
  const RECT& r = info.rcMonitor;
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  // The enumeration hands our pointer back as an integer, as Win32 defines it.
  reinterpret_cast<std::vector<Monitor>*>(data)->push_back(  // NOLINT(performance-no-int-to-ptr)
      {utf8(info.szDevice),
       {r.left, r.top, r.right - r.left, r.bottom - r.top},
       (info.dwFlags & MONITORINFOF_PRIMARY) != 0});
  return TRUE;
}

std::vector<Monitor> read_monitors(Tk_Window main) {
  std::vector<Monitor> found;
  EnumDisplayMonitors(nullptr, nullptr, add_monitor, reinterpret_cast<LPARAM>(&found));
  if (found.empty()) {
    // Tk's screen on Windows is the primary monitor, at 0,0.
    found.push_back({"screen", {0, 0, WidthOfScreen(Tk_Screen(main)), HeightOfScreen(Tk_Screen(main))}, true});
  }
  return found;
}

}  // namespace

std::vector<Monitor> monitors(Interp& tk) {
  Tk_Window main = Tk_MainWindow(tk.raw());
  if (!main) {
    // No main window: Tk's own call gives its error.
    tk.call({"winfo", "screenwidth", "."});
    return {};
  }
  MonitorCache& c = cache();
  const auto now = Clock::now();
  if (c.stale || now - c.read_at >= kMonitorRefresh) {
    c.monitors = read_monitors(main);
    c.read_at = now;
    c.stale = false;
  }
  return c.monitors;
}

Area primary_monitor(Interp& tk) {
  const std::optional<Monitor> primary = primary_of(monitors(tk));
  return primary ? primary->area : Area{};
}

// WM_DISPLAYCHANGE goes to every top-level window: the watch has a hidden one
// of its own (a message-only window gets no broadcasts). Tcl's notifier
// dispatches the thread's messages, so it arrives from the event loop.
struct ScreenWatch::Impl {
  std::function<void()> changed;
  HWND window = nullptr;

  static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_DISPLAYCHANGE) {
      auto* self =
          reinterpret_cast<Impl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));  // NOLINT(performance-no-int-to-ptr)
      cache().stale = true;
      if (self && self->changed) self->changed();
      return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
};

namespace {
constexpr const wchar_t* kWatchClass = L"OrvantaScreenWatch";
}  // namespace

ScreenWatch::ScreenWatch(Interp&, std::function<void()> changed) : impl_(std::make_unique<Impl>()) {
  impl_->changed = std::move(changed);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW wc{};
  if (!GetClassInfoW(instance, kWatchClass, &wc)) {
    wc.lpfnWndProc = &Impl::proc;
    wc.hInstance = instance;
    wc.lpszClassName = kWatchClass;
    if (!RegisterClassW(&wc)) return;
  }
  // WS_POPUP, never shown: a top-level window without a taskbar button.
  impl_->window =
      CreateWindowExW(WS_EX_TOOLWINDOW, kWatchClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
  if (impl_->window) SetWindowLongPtrW(impl_->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(impl_.get()));
}

ScreenWatch::~ScreenWatch() {
  if (impl_->window) DestroyWindow(impl_->window);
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
