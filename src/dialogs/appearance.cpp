// Font family, size and style, text and background colour, scroll speed.
#include "dialogs/appearance.hpp"

#include <climits>
#include <cmath>

#include "dialogs/dialog_style.hpp"
#include "ticker/layout_rules.hpp"

namespace orv {
namespace appearance {

// Built on the first call and kept until the program ends, so the reference stays good and a
// ListDialog can hold a plain pointer to it. The order here is the order in the drop-down, and
// each string is stored in the settings as it stands when picked.
const std::vector<std::string>& font_families() {
  static const std::vector<std::string> families{"Arial",
                                                 "Helvetica",
                                                 "Times New Roman",
                                                 "Courier New",
                                                 "Verdana",
                                                 "Georgia",
                                                 "Trebuchet MS",
                                                 "Impact",
                                                 "Comic Sans MS",
                                                 "Tahoma",
                                                 "Calibri",
                                                 "Cambria",
                                                 "Segoe UI",
                                                 "Roboto",
                                                 "Open Sans",
                                                 "Montserrat",
                                                 "Lato",
                                                 "Poppins",
                                                 "Raleway",
                                                 "Ubuntu",
                                                 "Playfair Display",
                                                 "Merriweather",
                                                 "Source Sans Pro",
                                                 "Oswald",
                                                 "Futura",
                                                 "Gill Sans",
                                                 "Optima",
                                                 "Palatino",
                                                 "Baskerville",
                                                 "Jameel Noori Nastaleeq",
                                                 "Al Qalam Taj Nastaleeq",
                                                 "Nafees Web Naskh",
                                                 "Noto Nastaliq Urdu",
                                                 "Pak Nastaleeq",
                                                 "Urdu Naskh Asiatype",
                                                 "Noori Nastaleeq",
                                                 "Fajer Noori Nastalique",
                                                 "Mehfil-e-Nastaleeq",
                                                 "Jameel Noori Nastaleeq Kasheeda",
                                                 "Al Qalam",
                                                 "Nafees Nastaleeq",
                                                 "Garamond",
                                                 "Book Antiqua",
                                                 "Century Gothic",
                                                 "Franklin Gothic Medium",
                                                 "Lucida Console",
                                                 "Consolas",
                                                 "Monaco",
                                                 "Courier",
                                                 "Lucida Sans Unicode",
                                                 "MS Sans Serif",
                                                 "MS Serif"};
  return families;
}

// The chosen string goes into the settings unchanged, and the RTF reader's font_style_of names
// styles with the same four spellings, so a change of wording here has to be made there too.
const std::vector<std::string>& font_styles() {
  static const std::vector<std::string> styles{"normal", "bold", "italic", "bold italic"};
  return styles;
}

// Room is what the window has left once the band and the three widgets have their heights; the
// designed gaps need 116 pixels of it (40 + 10 + 10 + 16 + 40). With a window of 220 and heights
// 50, 25, 25 and 45, room is 75 and the gaps become 12, 6, 3, 5 and 12, which total() counts as
// 70. Each gap is rounded down, so the sum never exceeds the room.
Spacing fit_spacing(int window_height, int band_height, int label_height, int list_height, int button_height) {
  const Spacing designed;
  const int room = window_height - band_height - label_height - list_height - button_height;
  if (room >= designed.total()) return designed;
  // Without this case a negative room would scale into negative paddings.
  if (room <= 0) return Spacing{0, 0, 0, 0, 0};
  // The multiplication comes first because gap / total() in whole numbers would be 0 for every
  // gap.
  auto scaled = [&](int gap) { return gap * room / designed.total(); };
  return Spacing{scaled(designed.content_pad), scaled(designed.label_gap), scaled(designed.list_pad),
                 scaled(designed.list_ipad), scaled(designed.buttons_pad)};
}

}  // namespace appearance

namespace {

// What differs between the two list dialogs.
struct ListDialog {
  style::Banded frame;
  const char* label;
  // Not owned: points at one of the function-local static lists above, which outlive every dialog.
  // open_list_dialog dereferences it unchecked, so it must be set.
  const std::vector<std::string>* choices;
  int list_width;  // characters
};

// The height of 250 less the default band of 50 and the 116 pixels of designed gaps leaves 84 for
// label, drop-down and button; beyond that fit_spacing starts to shrink the gaps.
ListDialog family_dialog() {
  ListDialog d;
  d.frame.title = appearance::kFamilyDialogTitle;
  d.frame.width = 500;
  d.frame.height = 250;
  d.frame.accent = style::kAccentTeal;
  d.frame.pressed = "#3bb5b0";
  d.frame.band_fg = "#0a0a0a";
  d.frame.band_text = "🔤 SELECT FONT FAMILY";
  d.label = "Choose Font:";
  d.choices = &appearance::font_families();
  d.list_width = 45;
  return d;
}

// At a height of 220 only 54 pixels remain for the three widgets at the designed gaps, so this
// dialog reaches the shrinking case sooner than the family dialog.
ListDialog style_dialog() {
  ListDialog d;
  d.frame.title = appearance::kStyleDialogTitle;
  d.frame.width = 450;
  d.frame.height = 220;
  d.frame.accent = "#a855f7";
  d.frame.pressed = "#9333ea";
  d.frame.band_fg = "#ffffff";
  d.frame.band_text = "✨ SELECT FONT STYLE";
  d.label = "Choose Style:";
  d.choices = &appearance::font_styles();
  d.list_width = 40;
  return d;
}

// The themed drop-downs take the clam theme and our colours, with the
// selection and border in this dialog's accent. Theme and style are global to
// the toolkit, so every themed drop-down opened later (the effects dialog's)
// looks the same.
void style_drop_downs(tk::Interp& tk, const style::Banded& frame) {
  const char* field = style::kFieldBg;
  // Comes first because the configure and map calls below change the theme in use at that moment.
  tk.call({"ttk::style", "theme", "use", "clam"});
  tk.call({"ttk::style", "configure", "TCombobox", "-fieldbackground", field, "-background", field, "-foreground",
           "#ffffff", "-borderwidth", 2, "-relief", "solid", "-padding", 8, "-font", style::font(11)});
  // A mapped value wins over a configured one while the widget is in the named state, and these
  // drop-downs are always readonly, so the field colour is given here as well as above.
  tk.call({"ttk::style", "map", "TCombobox",                                 //
           "-fieldbackground", tk::Obj::list({"readonly", field}),           //
           "-selectbackground", tk::Obj::list({"readonly", frame.accent}),   //
           "-selectforeground", tk::Obj::list({"readonly", frame.band_fg}),  //
           "-bordercolor", tk::Obj::list({"readonly", frame.accent})});
}

using ApplyFn = void (AppearanceDialogs::*)(const std::string&, const std::string&);

// The banded dialog with a label, a read-only drop-down of `kind.choices`
// holding `current` (shown even when it is not one of them), APPLY and CANCEL.
void open_list_dialog(AppearanceDialogs& dialogs, tk::Interp& tk, const std::string& parent, DialogCommands& commands,
                      const ListDialog& kind, const std::string& current, ApplyFn apply) {
  style::BandedPaths d = style::open_banded(tk, kind.frame);

  const std::string label = d.content + ".label";
  const std::string list = d.content + ".choice";
  tk.call({"label", label, "-text", kind.label, "-font", style::font(12, "bold"), "-foreground", kind.frame.accent,
           "-background", style::kDialogBg});

  // Set before the heights are measured below, since the padding and font given here add to the
  // height the drop-down asks for.
  style_drop_downs(tk, kind.frame);
  // Each family becomes one list element, so names with spaces such as "Times New Roman" stay
  // whole.
  std::vector<tk::Obj> values(kind.choices->begin(), kind.choices->end());
  tk.call({"ttk::combobox", list, "-values", tk::Obj::list(values), "-state", "readonly", "-font", style::font(11),
           "-width", kind.list_width});
  // The readonly state stops typing but not this command.
  tk.call({list, "set", current});

  const std::string window = d.window;
  // The strings are captured by value because the button is pressed after this function has
  // returned; `dialogs` and `tk` are references and must outlive the window. The choice is read
  // before `apply` runs, as that call destroys the drop-down. Destroying the window also drops
  // this command from `commands`, but a running command stays alive until it returns, so the
  // captured `window` remains valid throughout.
  tk::Obj run_apply = commands.add(window, [&dialogs, &tk, apply, list, window](const tk::Args&) {
    (dialogs.*apply)(tk.call({list, "get"}).str(), window);
  });
  style::add_accent_button(tk, d, kind.frame, "apply", "✓ APPLY", run_apply);
  // CANCEL is a plain toolkit script and needs no C++ command; the window's <Destroy> binding
  // still releases the APPLY command.
  style::add_dismiss_button(tk, d, "cancel", "✗ CANCEL", tk::Obj::list({"destroy", window}));
  // Return anywhere in the dialog: every child's bindings pass through the toplevel's.
  tk.call({"bind", window, "<Return>", run_apply});

  // The requested height is known before the widget is packed, while the actual one is not settled
  // until layout.
  auto height = [&](const std::string& w) { return tk.call({"winfo", "reqheight", w}).as_int(); };
  // Measuring APPLY is enough for the row, since CANCEL has the same font and vertical padding.
  const appearance::Spacing gap = appearance::fit_spacing(kind.frame.height, kind.frame.band_height, height(label),
                                                          height(list), height(d.buttons + ".apply"));
  // Replaces the padding open_banded gave the content area, as the next line does for the button
  // row.
  tk.call({d.content, "configure", "-pady", gap.content_pad});
  tk.call({"pack", "configure", d.buttons, "-pady", gap.buttons_pad});
  tk.call({"pack", label, "-anchor", "w", "-pady", tk::Obj::list({0, gap.label_gap})});
  tk.call({"pack", list, "-fill", "x", "-pady", gap.list_pad, "-ipady", gap.list_ipad});

  // The drop-down holds the keyboard focus.
  style::finish_banded(tk, d, parent, list);
}

// A whole number from the number prompt, when it fits an int.
std::optional<int> whole(std::optional<double> v) {
  // The range is checked before the cast because converting a double that does not fit an int is
  // undefined. NaN needs its own test, as it would pass both comparisons. A fraction is cut toward
  // zero: 12.7 gives 12, and 0.5 gives 0.
  if (!v || !std::isfinite(*v) || *v < INT_MIN || *v > INT_MAX) return std::nullopt;
  return static_cast<int>(*v);
}

// Closes a dialog window when the scope ends, however it ends.
struct CloseOnExit {
  tk::Interp& tk;
  // A reference, so the string has to outlive the scope being guarded.
  const std::string& window;
  // try_call keeps a toolkit error from leaving the destructor, which may be running while another
  // exception unwinds.
  ~CloseOnExit() { tk.try_call({"destroy", window}); }
};

}  // namespace

// Returns with the dialog still open; the setting changes only when APPLY or Return runs
// apply_font.
void AppearanceDialogs::select_font() {
  open_list_dialog(*this, strip_.tk, strip_.root, commands_, family_dialog(), s_.font_family,
                   &AppearanceDialogs::apply_font);
}

void AppearanceDialogs::select_font_style() {
  open_list_dialog(*this, strip_.tk, strip_.root, commands_, style_dialog(), s_.font_style,
                   &AppearanceDialogs::apply_font_style);
}

void AppearanceDialogs::apply_font(const std::string& family, const std::string& window) {
  // Declared before the empty check so that the early return closes the window too, as does an
  // exception from update_text.
  CloseOnExit close{strip_.tk, window};
  if (family.empty()) return;
  s_.font_family = family;
  strip_.update_text();
}

void AppearanceDialogs::apply_font_style(const std::string& style, const std::string& window) {
  CloseOnExit close{strip_.tk, window};
  if (style.empty()) return;
  s_.font_style = style;
  strip_.update_text();
}

void AppearanceDialogs::set_font_size() {
  NumberQuestion q{"Font Size",
                   "Enter font size:",
                   static_cast<double>(s_.font_size),
                   true,
                   static_cast<double>(-layout::kMaxFontSize),
                   static_cast<double>(layout::kMaxFontSize)};
  // Negative sizes are pixel sizes, as the toolkit reads them; 0 means nothing.
  // Sizes beyond the limit are refused by the prompt with its warning.
  std::optional<int> size = whole(questions_.ask_number(q));
  // Covers a cancelled prompt and a fraction cut to 0 alike; the old size stays and nothing is
  // redrawn.
  if (!size || *size == 0) return;
  s_.font_size = *size;
  strip_.update_text();
}

// Unlike the font settings this needs no redraw, since the speed affects only the timing of later
// ticks.
void AppearanceDialogs::set_scroll_speed() {
  NumberQuestion q{"Scroll Speed", "Enter scroll speed (1-100):", static_cast<double>(s_.scroll_speed), true, 1.0,
                   100.0};
  std::optional<int> speed = whole(questions_.ask_number(q));
  if (!speed) return;
  // The tick already armed keeps its delay; the ones after it take this one.
  s_.scroll_speed = *speed;
}

void AppearanceDialogs::select_text_color() {
  std::optional<std::string> color = questions_.choose_color("Choose Text Color");
  // No colour chosen leaves both the setting and the strip as they were.
  if (!color) return;
  s_.text_color = *color;
  strip_.update_text();
}

void AppearanceDialogs::select_bg_color() {
  std::optional<std::string> color = questions_.choose_color("Choose Background Color");
  if (!color) return;
  s_.bg_color = *color;
  // No update_text: the shadow keeps its colour until the next one.
  strip_.repaint_background();
}

}  // namespace orv
