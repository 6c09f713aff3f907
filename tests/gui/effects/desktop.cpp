/*
 * Puts known pixels behind the strip through plain Xlib and takes them away again. Each object
 * holds a connection of its own for its whole life, since the server frees a client's windows and
 * pixmaps when its connection closes. Constructors end with XSync, so the server has handled the
 * requests before the test goes on to look at the screen through another connection. PaintedWindow
 * then hands its connection to a thread, and the destructor takes it back only after joining it.
 * contents_kept borrows the process-wide Xlib error handler and a shared flag, so two calls must
 * not overlap.
 */
#include "desktop.hpp"

#include <X11/Xatom.h>
#include <X11/extensions/Xcomposite.h>
#include <poll.h>

#include <chrono>
#include <optional>
#include <stdexcept>

#include "support/process.hpp"

namespace orv::test {
namespace {

// ensure_display comes first because XOpenDisplay(nullptr) goes by the DISPLAY variable. The
// caller owns the connection and has to close it.
Display* open_display() {
  ensure_display();
  Display* d = XOpenDisplay(nullptr);
  if (!d) throw std::runtime_error("cannot open the test display");
  return d;
}

// Packs 8-bit channels as 0xRRGGBB, so (32, 64, 96) becomes 0x204060. This fits a TrueColor visual
// with red in the high byte.
unsigned long pixel_of(Pixel p) {
  return (static_cast<unsigned long>(p.r) << 16) | (static_cast<unsigned long>(p.g) << 8) | p.b;
}

}  // namespace

void clear_wallpaper() {
  Display* d = open_display();
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False));
  XSync(d, False);
  XCloseDisplay(d);
}

Wallpaper::Wallpaper(const std::vector<Band>& bands) : d_(open_display()) {
  const int screen = DefaultScreen(d_);
  const int w = DisplayWidth(d_, screen), h = DisplayHeight(d_, screen);
  Window root = DefaultRootWindow(d_);
  pixmap_ = XCreatePixmap(d_, root, static_cast<unsigned>(w), static_cast<unsigned>(h),
                          static_cast<unsigned>(DefaultDepth(d_, screen)));
  GC gc = XCreateGC(d_, pixmap_, 0, nullptr);
  for (size_t i = 0; i < bands.size(); ++i) {
    const int top = bands[i].top;
    // Bands must come in rising order of `top`, or the height below turns negative and wraps when
    // cast. With tops 0 and 300 on a screen 768 high, the bands cover rows 0 to 299 and 300 to
    // 767.
    const int bottom = i + 1 < bands.size() ? bands[i + 1].top : h;
    XSetForeground(d_, gc, pixel_of(bands[i].colour));
    XFillRectangle(d_, pixmap_, gc, 0, top, static_cast<unsigned>(w), static_cast<unsigned>(bottom - top));
  }
  XFreeGC(d_, gc);
  // Xlib takes data of format 32 as an array of longs, even where a long has 64 bits, so the id is
  // passed from an unsigned long.
  unsigned long id = pixmap_;
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"}) {
    XChangeProperty(d_, root, XInternAtom(d_, name, False), XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&id), 1);
  }
  XSync(d_, False);
}

// The properties go before the pixmap, so that they never name one already freed.
Wallpaper::~Wallpaper() {
  for (const char* name : {"_XROOTPMAP_ID", "ESETROOT_PMAP_ID"})
    XDeleteProperty(d_, DefaultRootWindow(d_), XInternAtom(d_, name, False));
  XFreePixmap(d_, pixmap_);
  XCloseDisplay(d_);
}

SolidWindow::SolidWindow(int x, int y, int width, int height, Pixel colour, bool keep_contents) : d_(open_display()) {
  XSetWindowAttributes a{};
  a.background_pixel = pixel_of(colour);
  // Keeps a window manager from moving or framing the window.
  a.override_redirect = True;
  a.backing_store = keep_contents ? Always : NotUseful;
  w_ =
      XCreateWindow(d_, DefaultRootWindow(d_), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                    CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect | CWBackingStore, &a);
  XMapWindow(d_, w_);
  XLowerWindow(d_, w_);
  XSync(d_, False);
}

SolidWindow::~SolidWindow() {
  XDestroyWindow(d_, w_);
  XCloseDisplay(d_);
}

PaintedWindow::PaintedWindow(int x, int y, int width, int height, std::vector<Pixel> bands, int delay_ms)
    : d_(open_display()), width_(width), height_(height), bands_(std::move(bands)) {
  XSetWindowAttributes a{};
  // With no background the server leaves exposed areas unpainted, so they show nothing proper
  // until the owner has answered.
  a.background_pixmap = None;
  a.override_redirect = True;
  a.event_mask = ExposureMask;
  w_ = XCreateWindow(d_, DefaultRootWindow(d_), x, y, static_cast<unsigned>(width), static_cast<unsigned>(height), 0,
                     CopyFromParent, InputOutput, CopyFromParent, CWBackPixmap | CWOverrideRedirect | CWEventMask, &a);
  // Lowered before it is mapped, so it never appears above the other windows.
  XLowerWindow(d_, w_);
  XMapWindow(d_, w_);
  XSync(d_, False);
  // Started last, when the window exists and the constructor has finished with the connection.
  owner_ = std::thread([this, delay_ms] {
    using Clock = std::chrono::steady_clock;
    // A paint is due at `due` while `pending` (a plain pair: GCC takes an
    // optional time point here for uninitialised).
    bool pending = false;
    Clock::time_point due{};
    pollfd p{ConnectionNumber(d_), POLLIN, 0};
    while (!stop_) {
      // Xlib may already have read events into its own queue, where poll() cannot see them, so the
      // queue is emptied before waiting.
      while (XPending(d_)) {
        XEvent ev;
        XNextEvent(d_, &ev);
        // An Expose that comes while a paint is due joins it without moving the time: with a delay
        // of 100 ms, requests at 0 and 60 give one paint at about 100.
        if (ev.type == Expose && !pending) {
          pending = true;
          due = Clock::now() + std::chrono::milliseconds(delay_ms);
        }
      }
      if (pending && Clock::now() >= due) {
        paint();
        pending = false;
      }
      // Wakes after 5 ms at the latest, so stop_ and the due time are noticed without any event.
      poll(&p, 1, 5);
    }
  });
}

void PaintedWindow::paint() {
  GC gc = XCreateGC(d_, w_, 0, nullptr);
  const int n = static_cast<int>(bands_.size());
  for (int i = 0; i < n; ++i) {
    XSetForeground(d_, gc, pixel_of(bands_[static_cast<size_t>(i)]));
    // Both edges come from the same formula, so bands meet without gaps: width 100 in three gives
    // 0, 33, 66, 100. With no bands the loop, and so the division, is not reached.
    const int x0 = width_ * i / n, x1 = width_ * (i + 1) / n;
    XFillRectangle(d_, w_, gc, x0, 0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(height_));
  }
  XFreeGC(d_, gc);
  XFlush(d_);
}

PaintedWindow::~PaintedWindow() {
  // The thread must be gone before the window and connection it uses are.
  stop_ = true;
  owner_.join();
  XDestroyWindow(d_, w_);
  XCloseDisplay(d_);
}

namespace {
bool failed = false;
// Xlib's default handler ends the process on an error; this one only records it.
int note_error(Display*, XErrorEvent*) {
  failed = true;
  return 0;
}
}  // namespace

bool contents_kept(Window w) {
  // Naming a window's off-screen pixmap fails (BadMatch) unless it has one.
  Display* d = open_display();
  failed = false;
  auto previous = XSetErrorHandler(note_error);
  Pixmap pm = XCompositeNameWindowPixmap(d, w);
  // Errors arrive later than the request, so the reply is awaited while note_error is still
  // installed.
  XSync(d, False);
  XSetErrorHandler(previous);
  // The id is handed out by the client even if the request fails, so only a successful one names
  // something to free.
  if (!failed) XFreePixmap(d, pm);
  XCloseDisplay(d);
  return !failed;
}

// The program's name goes in front as argv[0], and run() gives back the exit status.
int xsetroot(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xsetroot"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv).status;
}

int hsetroot(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"hsetroot"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv).status;
}

}  // namespace orv::test
