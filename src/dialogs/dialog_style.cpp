#include "dialogs/dialog_style.hpp"

#include <algorithm>

#include "tk/desktop.hpp"

namespace orv::style {

tk::Obj font(int size, const char* weight) {
  if (weight) return tk::Obj::list({kFontFamily, size, weight});
  return tk::Obj::list({kFontFamily, size});
}

void place_centered(tk::Interp& tk, const std::string& w, int width, int height) {
  int x = tk.screen_x() + tk.screen_width() / 2 - width / 2;
  int y = tk.screen_y() + tk.screen_height() / 2 - height / 2;
  tk.call({"wm", "geometry", w, "+" + std::to_string(x) + "+" + std::to_string(y)});
}

void center_on_screen(tk::Interp& tk, const std::string& w) {
  tk.update_idletasks();
  int width = tk.call({"winfo", "reqwidth", w}).as_int();
  int height = tk.call({"winfo", "reqheight", w}).as_int();
  place_centered(tk, w, width, height);
}

std::string new_window_path(const std::string& stem) {
  static unsigned serial = 0;
  return "." + stem + std::to_string(++serial);
}

BandedPaths open_banded(tk::Interp& tk, const Banded& frame) {
  BandedPaths d;
  d.window = new_window_path("dialog");
  d.band = d.window + ".band";
  d.content = d.window + ".content";
  d.buttons = d.window + ".buttons";
  const std::string& w = d.window;

  tk.call({"toplevel", w});
  tk.call({"wm", "title", w, frame.title});
  tk.call({"wm", "geometry", w, std::to_string(frame.width) + "x" + std::to_string(frame.height)});
  tk.call({w, "configure", "-background", kDialogBg});
  tk.call({"wm", "attributes", w, "-topmost", 1});
  place_centered(tk, w, frame.width, frame.height);
  tk.call({"wm", "resizable", w, 0, 0});

  tk.call({"frame", d.band, "-background", frame.accent, "-height", frame.band_height});
  tk.call({"pack", d.band, "-side", "top", "-fill", "x"});
  tk.call({"pack", "propagate", d.band, 0});
  tk.call({"label", d.band + ".title", "-text", frame.band_text, "-font", font(frame.band_font_size, "bold"),
           "-background", frame.accent, "-foreground", frame.band_fg});
  tk.call({"pack", d.band + ".title", "-expand", 1});

  tk.call({"frame", d.buttons, "-background", kDialogBg});
  tk.call({"frame", d.content, "-background", kDialogBg, "-padx", frame.pad_x, "-pady", frame.pad_y});
  // The button row is packed from the bottom first so that a tall content
  // area never pushes it out of the window.
  tk.call({"pack", d.buttons, "-side", "bottom", "-pady", frame.buttons_pady});
  tk.call({"pack", d.content, "-side", "top", "-fill", "both", "-expand", 1});

  tk.call({"bind", w, "<Escape>", tk::Obj::list({"destroy", w})});
  focus_on_click(tk, w);
  return d;
}

void add_band_button(tk::Interp& tk, const BandedPaths& d, const std::string& name, const std::string& text,
                     const tk::Obj& command, const std::string& bg, const std::string& fg, const std::string& pressed,
                     int padx, int pady) {
  std::string b = d.buttons + "." + name;
  tk.call({"button",
           b,
           "-text",
           text,
           "-command",
           command,
           "-background",
           bg,
           "-foreground",
           fg,
           "-activebackground",
           pressed,
           "-activeforeground",
           fg,
           "-font",
           font(12, "bold"),
           "-relief",
           "raised",
           "-borderwidth",
           2,
           "-padx",
           padx,
           "-pady",
           pady,
           "-cursor",
           "hand2"});
  tk.call({"pack", b, "-side", "left", "-padx", 10});
}

void add_accent_button(tk::Interp& tk, const BandedPaths& d, const Banded& frame, const std::string& name,
                       const std::string& text, const tk::Obj& command, int padx, int pady) {
  add_band_button(tk, d, name, text, command, frame.accent, frame.band_fg, frame.pressed, padx, pady);
}

void add_dismiss_button(tk::Interp& tk, const BandedPaths& d, const std::string& name, const std::string& text,
                        const tk::Obj& command) {
  add_band_button(tk, d, name, text, command, kDismissBg, "#ffffff", kDismissPressed, 30, 10);
}

void fit_to_content(tk::Interp& tk, const BandedPaths& d, const Banded& frame) {
  const std::string& w = d.window;
  tk.call({"wm", "withdraw", w});
  tk.update_idletasks();
  const int width = std::max(frame.width, tk.call({"winfo", "reqwidth", w}).as_int());
  const int height = std::max(frame.height, tk.call({"winfo", "reqheight", w}).as_int());
  if (width != frame.width || height != frame.height) {
    tk.call({"wm", "geometry", w, std::to_string(width) + "x" + std::to_string(height)});
    place_centered(tk, w, width, height);
  }
  tk.call({"wm", "deiconify", w});
}

void finish_banded(tk::Interp& tk, const BandedPaths& d, const std::string& ticker_window, const std::string& focus) {
  // Made transient for the ticker window last, once the dialog stands with
  // everything else in force (Tk would otherwise write the hint among the
  // first properties of the window when it maps it).
  tk.update_idletasks();
  tk.try_call({"wm", "transient", d.window, ticker_window});
  take_focus(tk, d.window, focus);
}

void focus_on_click(tk::Interp& tk, const std::string& w) {
  // A window manager gives a clicked window the focus; without one, do it here.
  tk.call({"bind", w, "<ButtonPress>", tk::Obj::list({"focus", "-force", "%W"})});
}

void take_focus(tk::Interp& tk, const std::string& w, const std::string& focus) {
  // Tk defers a focus change to a window that is not mapped yet, and the
  // deferred one can lose to the dialog's own focus-in; so map it first.
  tk.update_idletasks();
  // Forced: Tk may believe that it has no focus to move (after a grab of a
  // posted menu it ignored the focus coming to it), and then moves none.
  tk.try_call({"focus", "-force", focus.empty() ? w : focus});
  // The X focus, which no window manager may be there to give.
  tk::desktop::focus_toplevel(tk, w);
}

std::string open_plain(tk::Interp& tk, const std::string& title, int width, int height) {
  std::string w = new_window_path("setup");
  tk.call({"toplevel", w});
  tk.call({"wm", "title", w, title});
  tk.call({"wm", "geometry", w, std::to_string(width) + "x" + std::to_string(height)});
  tk.call({w, "configure", "-background", kDialogBg});
  tk.call({"wm", "attributes", w, "-topmost", 1});
  tk.update_idletasks();
  place_centered(tk, w, width, height);
  focus_on_click(tk, w);
  take_focus(tk, w);
  return w;
}

}  // namespace orv::style
