#pragma once
// The dark dialog style shared by every window the ticker opens: colours,
// fonts, centring, and the two forms (banded and plain).
#include <string>

#include "tk/interp.hpp"

namespace orv::style {

// The accent colours of the menu and the dialogs: orange for the LED and
// speed entries, mint for the logo and the effects, teal for the fonts and
// the labels.
inline constexpr const char* kAccentOrange = "#ff9500";
inline constexpr const char* kAccentMint = "#00d4aa";
inline constexpr const char* kAccentTeal = "#4ecdc4";

inline constexpr const char* kDialogBg = "#1a1a2e";
inline constexpr const char* kLabelFg = kAccentTeal;
inline constexpr const char* kDismissBg = "#ff6b6b";
inline constexpr const char* kDismissPressed = "#ff5252";
inline constexpr const char* kSaveBg = "#10b981";
inline constexpr const char* kSaveFg = "#0a0a0a";
inline constexpr const char* kFontFamily = "Segoe UI";
// The background of the fields a person types into or picks from (the number
// prompt's entry, the font dialogs' drop-downs).
inline constexpr const char* kFieldBg = "#2d2d44";

// {"Segoe UI" size ?weight?} as a font description list.
tk::Obj font(int size, const char* weight = nullptr);

// Places a window of the given size at the screen's centre: x = screen width
// halved (rounded down) minus width/2, likewise y.
void place_centered(tk::Interp& tk, const std::string& w, int width, int height);
// The same with the window's requested size (the number prompt).
void center_on_screen(tk::Interp& tk, const std::string& w);

// A banded dialog: title band in the accent colour, content area, a centred
// button row. Build with open_banded(), fill `content` and add the buttons,
// then finish_banded() makes it transient for the ticker window.
struct Banded {
  std::string title;  // window title
  int width = 0, height = 0;
  std::string accent;   // band and accent button colour
  std::string pressed;  // the accent button's pressed colour
  std::string band_fg;  // band text colour
  int band_height = 50;
  std::string band_text;  // the title in capitals
  int band_font_size = 16;
  int pad_x = 20, pad_y = 20;  // padding of the content area
  int buttons_pady = 20;       // space above and below the button row
};

struct BandedPaths {
  std::string window;   // the toplevel
  std::string band;     // the title band frame
  std::string content;  // the content area frame
  std::string buttons;  // the button row frame
};

// Builds the window, band, content area and button row (empty). Escape closes
// the dialog.
BandedPaths open_banded(tk::Interp& tk, const Banded& frame);
// One raised button of the band in the given colours, packed from the left;
// the accent and dismiss buttons below are made by it.
void add_band_button(tk::Interp& tk, const BandedPaths& d, const std::string& name, const std::string& text,
                     const tk::Obj& command, const std::string& bg, const std::string& fg, const std::string& pressed,
                     int padx, int pady);
// The accent button ("✓ APPLY", "✓ CLOSE") and the dismiss button ("✗ CANCEL").
void add_accent_button(tk::Interp& tk, const BandedPaths& d, const Banded& frame, const std::string& name,
                       const std::string& text, const tk::Obj& command, int padx = 30, int pady = 10);
void add_dismiss_button(tk::Interp& tk, const BandedPaths& d, const std::string& name, const std::string& text,
                        const tk::Obj& command);
// Grows the dialog to the size its content asks for, where that is more than
// the size it was opened with, and centres it at that size; it stays not
// resizable. Laid out while withdrawn, so that it never shows at the smaller
// size first. Call once the content and the buttons are in.
void fit_to_content(tk::Interp& tk, const BandedPaths& d, const Banded& frame);
// The last step: transient for the ticker window. The new dialog also takes
// the keyboard focus, so that Escape reaches it even without a window manager;
// `focus` names the widget that holds it (the toplevel when empty).
void finish_banded(tk::Interp& tk, const BandedPaths& d, const std::string& ticker_window,
                   const std::string& focus = "");

// Gives a freshly opened dialog the keyboard focus once it is mapped: Tk's
// focus to `focus` (the toplevel `w` when empty), the X focus to `w`.
void take_focus(tk::Interp& tk, const std::string& w, const std::string& focus = "");
// A click anywhere in the dialog gives it the keyboard focus.
void focus_on_click(tk::Interp& tk, const std::string& w);

// A plain dialog (the LED setup dialogs): system title bar, resizable, no
// band, no key bindings, not transient; placed centred once laid out.
std::string open_plain(tk::Interp& tk, const std::string& title, int width, int height);

// A unique path for a new toplevel under the root.
std::string new_window_path(const std::string& stem);

}  // namespace orv::style
