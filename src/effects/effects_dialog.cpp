// The effects dialog and its handlers: window transparency, the blurred
// background and the colour blend, each acting at once.
#include <algorithm>
#include <cmath>
#include <limits>

#include "dialogs/dialog_style.hpp"
#include "effects/effects.hpp"

namespace orv {

namespace {

// The accent marks section headings, ticked boxes, the Pick buttons and a scale slider under the
// pointer. Buttons filled with it take kDark for their text, and kAccentPressed while active.
constexpr const char* kAccent = style::kAccentMint;
constexpr const char* kAccentPressed = "#00b894";
constexpr const char* kDark = "#0a0a0a";
constexpr const char* kWhite = "#ffffff";
constexpr const char* kLabelFg = "#e0e0e0";
constexpr const char* kScaleBg = style::kFieldBg;
constexpr int kWidth = 550;
constexpr int kHeight = 450;

// The mode list offers every mode by its name.
tk::Obj blend_mode_names() {
  // The combobox shows these names and writes the chosen one into its variable as text.
  // update_blend_mode turns that text back into a mode, so the list has to offer the names
  // themselves.
  std::vector<tk::Obj> names;
  names.reserve(kBlendModeNames.size());
  for (const Named<BlendMode>& m : kBlendModeNames) names.emplace_back(std::string(m.name));
  return tk::Obj::list(names);
}

// A number from a scale's value text; nothing when it is none.
std::optional<double> number(const std::string& text) {
  // Text that is no number makes as_double throw, and Tcl also accepts words such as "inf" as
  // doubles, which isfinite turns away. Callers can therefore convert or clamp the result without
  // meeting NaN or infinity.
  try {
    double v = tk::Obj(text).as_double();
    if (std::isfinite(v)) return v;
  } catch (const tk::TclError&) {
  }
  return std::nullopt;
}

}  // namespace

// Handlers work on the dialog opened last, whichever one is in front. The pointer refers to an
// element of dialogs_, so fetch it again after anything that may open or close a dialog.
const Effects::DialogControls* Effects::controls() const { return dialogs_.empty() ? nullptr : &dialogs_.back(); }

bool Effects::read_check(const std::string& var) { return strip_.tk.call({"set", var}).as_bool(); }

void Effects::paint_check(const std::string& check, const std::string& var) {
  // Tk fills the box with -selectcolor in both states: the accent only when
  // ticked, the dialog's own background (an empty box) when not.
  strip_.tk.call({check, "configure", "-selectcolor", read_check(var) ? kAccent : style::kDialogBg});
}

double Effects::user_alpha() const { return s_.transparency_enabled ? s_.transparency_level : 1.0; }

void Effects::set_alpha(double alpha) { strip_.tk.try_call({"wm", "attributes", strip_.root, "-alpha", alpha}); }

void Effects::make_commands() {
  if (commands_) return;
  tk::Interp& tk = strip_.tk;
  // Each handler keeps its failures to itself: a control whose dialog went
  // away meanwhile simply does nothing.
  auto guarded = [](auto fn) {
    // The arguments are read inside fn, so an exception from a missing or malformed argument is
    // swallowed here as well.
    return [fn](const tk::Args& a) {
      try {
        fn(a);
      } catch (const std::exception&) {
      }
    };
  };
  // One set of commands serves every dialog, so whatever belongs to one dialog, such as its window
  // path or a colour number, arrives as an argument. The entries are matched to the members of
  // Commands by position: keep the two orders the same.
  commands_ = std::make_unique<Commands>(Commands{
      tk.command(guarded([this](const tk::Args&) { toggle_transparency(); })),
      tk.command(guarded([this](const tk::Args& a) { update_transparency(a.str(0)); })),
      tk.command(guarded([this](const tk::Args&) { toggle_gaussian_blur(); })),
      tk.command(guarded([this](const tk::Args& a) { update_blur_radius(a.str(0)); })),
      tk.command(guarded([this](const tk::Args&) { toggle_color_blend(); })),
      tk.command(guarded([this](const tk::Args&) { update_blend_mode(); })),
      tk.command(guarded([this](const tk::Args& a) { pick_blend_color(a.as_int(0)); })),
      tk.command(guarded([this](const tk::Args& a) { apply_effects(a.str(0)); })),
      tk.command(guarded([this](const tk::Args& a) {
        // A binding on a toplevel also fires for the widgets inside it, because the toplevel is
        // among their binding tags. Argument 0 is the dialog and argument 1 the widget being
        // destroyed; only when they are equal is the dialog itself going.
        if (a.str(0) == a.str(1)) dialog_closed(a.str(0));
      })),
      // A check box's write trace: its widget and variable first.
      tk.command(guarded([this](const tk::Args& a) { paint_check(a.str(0), a.str(1)); })),
  });
}

void Effects::show_transparency_menu() {
  tk::Interp& tk = strip_.tk;
  // This has to come first: commands_ is empty until the first dialog is opened, and the next line
  // dereferences it.
  make_commands();
  const Commands& cmd = *commands_;

  style::Banded frame;
  frame.title = "✨ Transparency & Visual Effects";
  frame.width = kWidth;
  frame.height = kHeight;
  frame.accent = kAccent;
  frame.pressed = kAccentPressed;
  frame.band_fg = kDark;
  frame.band_height = 60;
  frame.band_text = "✨ TRANSPARENCY & VISUAL EFFECTS";
  frame.pad_x = 25;
  frame.pad_y = 20;
  frame.buttons_pady = 15;
  style::BandedPaths d = style::open_banded(tk, frame);
  const std::string& w = d.window;

  DialogControls c;
  c.window = w;
  // The serial gives each dialog variables of its own, so that two open dialogs do not tick each
  // other's boxes. With the serial at 3 the blur box uses ::orvanta::effects3_blur.
  const std::string vars = "::orvanta::effects" + std::to_string(++dialog_serial_) + "_";
  c.transparency_var = vars + "transparency";
  c.blur_var = vars + "blur";
  c.blend_var = vars + "blend";
  c.blend_mode_var = vars + "mode";
  // The variables get their values before the widgets that use them exist. paint_check reads a
  // box's variable as soon as the box is made, and Tk would otherwise create a missing one as
  // unticked.
  tk.call({"set", c.transparency_var, tk::Obj::boolean(s_.transparency_enabled)});
  tk.call({"set", c.blur_var, tk::Obj::boolean(s_.gaussian_blur_enabled)});
  tk.call({"set", c.blend_var, tk::Obj::boolean(s_.color_blend_enabled)});
  tk.call({"set", c.blend_mode_var, std::string(s_.color_blend_mode.text())});

  const tk::Obj label_font = style::font(10);
  auto section = [&](const std::string& name, const char* heading) {
    std::string f = d.content + "." + name;
    tk.call({"frame", f, "-background", style::kDialogBg});
    tk.call({"pack", f, "-fill", "x", "-pady", 10});
    tk.call({"label", f + ".heading", "-text", heading, "-font", style::font(12, "bold"), "-foreground", kAccent,
             "-background", style::kDialogBg});
    tk.call({"pack", f + ".heading", "-anchor", "w"});
    return f;
  };
  auto check = [&](const std::string& f, const char* text, const std::string& var, const tk::Command& command) {
    tk.call({"checkbutton",
             f + ".check",
             "-text",
             text,
             "-variable",
             var,
             "-command",
             command.name(),
             "-font",
             label_font,
             "-foreground",
             kWhite,
             "-background",
             style::kDialogBg,
             "-activebackground",
             style::kDialogBg,
             "-activeforeground",
             kWhite,
             "-highlightthickness",
             0});
    tk.call({"pack", f + ".check", "-anchor", "w", "-pady", 5});
    // The trace reports only later writes, so the first state is painted by hand. On a click Tk
    // writes the variable first, which repaints the box through the trace, and then runs the box's
    // command.
    paint_check(f + ".check", var);
    // Unsetting the variable when the dialog closes removes the trace.
    tk.call({"trace", "add", "variable", var, "write", tk::Obj::list({cmd.paint_check.name(), f + ".check", var})});
  };
  auto small_label = [&](const std::string& path, const char* text) {
    tk.call(
        {"label", path, "-text", text, "-font", label_font, "-foreground", kLabelFg, "-background", style::kDialogBg});
    tk.call({"pack", path, "-anchor", "w", "-pady", tk::Obj::list({10, 5})});
  };
  // The scale is given its value after its handler, so Tk runs the handler
  // once with that value when the dialog is first drawn.
  auto scale = [&](const std::string& f, double from, double to, double step, const tk::Command& command,
                   double value) {
    std::string s = f + ".scale";
    tk.call({"scale",
             s,
             "-from",
             from,
             "-to",
             to,
             "-resolution",
             step,
             "-orient",
             "horizontal",
             "-length",
             400,
             "-command",
             command.name(),
             "-background",
             kScaleBg,
             "-foreground",
             kWhite,
             "-troughcolor",
             style::kDialogBg,
             "-activebackground",
             kAccent,
             "-highlightthickness",
             0,
             "-font",
             label_font});
    tk.call({"pack", s, "-anchor", "w", "-pady", 5});
    tk.call({s, "set", value});
  };

  std::string s1 = section("transparency", "Window Transparency:");
  check(s1, "Enable Window Transparency", c.transparency_var, cmd.toggle_transparency);
  small_label(s1 + ".label", "Transparency Level (0.0 - 1.0):");
  // The slider's lower end is 0.1, so it cannot make the strip fully transparent.
  scale(s1, 0.1, 1.0, 0.05, cmd.update_transparency, s_.transparency_level);

  std::string s2 = section("blur", "Gaussian Blur Effect:");
  check(s2, "Enable Gaussian Blur Background", c.blur_var, cmd.toggle_blur);
  small_label(s2 + ".label", "Blur Radius (1-20):");
  scale(s2, 1, 20, 1, cmd.update_radius, s_.gaussian_blur_radius);

  std::string s3 = section("blend", "Color Blend Effects:");
  check(s3, "Enable Color Blend", c.blend_var, cmd.toggle_blend);
  small_label(s3 + ".label", "Blend Mode:");
  std::string mode = s3 + ".mode";
  tk.call({"ttk::combobox", mode, "-textvariable", c.blend_mode_var, "-values", blend_mode_names(), "-state",
           "readonly", "-width", 30, "-font", label_font});
  tk.call({"pack", mode, "-anchor", "w", "-pady", 5});
  // The event comes after the choice is in the variable, so the handler needs no argument and
  // reads it from there.
  tk.call({"bind", mode, "<<ComboboxSelected>>", cmd.update_mode.name()});

  std::string row = s3 + ".colours";
  tk.call({"frame", row, "-background", style::kDialogBg});
  tk.call({"pack", row, "-anchor", "w", "-pady", 10});
  for (int n : {1, 2}) {
    const std::string k = std::to_string(n);
    const std::string entry = row + ".entry" + k;
    tk.call({"label", row + ".label" + k, "-text", "Blend Color " + k + ":", "-font", label_font, "-foreground",
             kLabelFg, "-background", style::kDialogBg});
    tk.call({"entry", entry, "-width", 10, "-font", label_font});
    // No handler follows typing in these entries. A typed colour takes effect only when
    // apply_effects reads it, while Pick stores its colour at once.
    tk.call({entry, "insert", 0, n == 1 ? s_.blend_color1 : s_.blend_color2});
    tk.call({"button", row + ".pick" + k, "-text", "Pick", "-command", cmd.pick_colour.with({n}), "-background",
             kAccent, "-foreground", kDark, "-activebackground", kAccentPressed, "-activeforeground", kDark, "-font",
             style::font(9)});
    for (const std::string& part : {row + ".label" + k, entry, row + ".pick" + k})
      tk.call({"pack", part, "-side", "left", "-padx", 5});
    (n == 1 ? c.blend_color1_entry : c.blend_color2_entry) = entry;
  }

  style::add_accent_button(tk, d, frame, "apply", "✓ APPLY", cmd.apply.with({w}));
  // Destroying the window is enough: the <Destroy> binding below does the clearing up, so this
  // button, APPLY and the window manager's close all end in dialog_closed. Effects already
  // switched on stay; colours merely typed are dropped.
  style::add_dismiss_button(tk, d, "close", "✗ CLOSE", tk::Obj::list({"destroy", w}));

  // With the fonts at hand the content needs more than 550 x 450 pixels
  // (about 620 x 690 here); the dialog grows to hold it, so the colour row
  // and the buttons are never cut off.
  style::fit_to_content(tk, d, frame);

  tk.call({"bind", w, "<Destroy>", cmd.closed.with({w, "%W"})});
  // The record is added once every widget path in it is filled in. A failure further up leaves
  // dialogs_ as it was, and from here on controls() returns this dialog.
  dialogs_.push_back(c);
  style::finish_banded(tk, d, strip_.root);
}

void Effects::dialog_closed(const std::string& window) {
  // Dialogs can be closed in any order, so the record is looked up by window path. With A and then
  // B open, closing B makes A the one controls() returns; an unknown path changes nothing.
  for (auto it = dialogs_.begin(); it != dialogs_.end(); ++it) {
    if (it->window != window) continue;
    for (const std::string& var : {it->transparency_var, it->blur_var, it->blend_var, it->blend_mode_var})
      strip_.tk.try_call({"unset", "-nocomplain", var});
    dialogs_.erase(it);
    // The erase has made the iterator unusable, so the loop must not go on.
    return;
  }
}

void Effects::toggle_transparency() {
  const DialogControls* c = controls();
  if (!c) return;
  // Tk has already changed the variable when the box's command runs, so this reads the new state.
  s_.transparency_enabled = read_check(c->transparency_var);
  set_alpha(user_alpha());
}

void Effects::update_transparency(const std::string& value) {
  auto v = number(value);
  if (!v) return;
  // The level is kept even while transparency is off: dragging to 0.5 then leaves the window
  // alone, and ticking the box later applies 0.5.
  s_.transparency_level = *v;
  if (s_.transparency_enabled) set_alpha(*v);
}

void Effects::toggle_gaussian_blur() {
  const DialogControls* c = controls();
  if (!c) return;
  s_.gaussian_blur_enabled = read_check(c->blur_var);
  if (!s_.gaussian_blur_enabled) {
    set_canvas_background(look_.bg_color);
    // A remembered alpha takes precedence here; without one the window gets what the transparency
    // setting asks for, which is 1.0 when that is off.
    set_alpha(remembered_alpha_.value_or(user_alpha()));
  }
  apply_visual_effects();
}

void Effects::update_blur_radius(const std::string& value) {
  auto v = number(value);
  if (!v) return;
  constexpr double kMax = std::numeric_limits<int>::max();
  // Converting a double outside the range of int is undefined, so the value is clamped before the
  // cast. "7.9" gives 7, and 1e12 gives 2147483647.
  s_.gaussian_blur_radius = static_cast<int>(std::clamp(std::trunc(*v), -kMax, kMax));
  if (s_.gaussian_blur_enabled) apply_visual_effects();
}

void Effects::toggle_color_blend() {
  const DialogControls* c = controls();
  if (!c) return;
  s_.color_blend_enabled = read_check(c->blend_var);
  // This runs on unticking too, whereas a change of mode or colour is merely stored while the
  // blend is off.
  apply_visual_effects();
}

void Effects::update_blend_mode() {
  const DialogControls* c = controls();
  if (!c) return;
  s_.color_blend_mode = Closed<BlendMode>::from_text(strip_.tk.call({"set", c->blend_mode_var}).str());
  if (s_.color_blend_enabled) apply_visual_effects();
}

void Effects::pick_blend_color(int color_num) {
  auto colour = questions_.choose_color("Choose Blend Color " + std::to_string(color_num));
  // A cancelled chooser leaves the stored colour and the entry as they were.
  if (!colour) return;
  (color_num == 1 ? s_.blend_color1 : s_.blend_color2) = *colour;
  // The chooser ran the event loop: read the dialog opened last afresh.
  if (const DialogControls* c = controls()) {
    const std::string& entry = color_num == 1 ? c->blend_color1_entry : c->blend_color2_entry;
    // The old text has to go first, or the new colour would be put in front of it. The setting is
    // already stored, so it holds even when no dialog is left to show it.
    strip_.tk.try_call({entry, "delete", 0, "end"});
    strip_.tk.try_call({entry, "insert", 0, *colour});
  }
  if (s_.color_blend_enabled) apply_visual_effects();
}

void Effects::apply_effects(const std::string& window) {
  // The entries must be read before the window is destroyed, since their text goes with them. If
  // reading or applying throws, the destroy is not reached and the dialog stays open.
  if (const DialogControls* c = controls()) {
    s_.blend_color1 = strip_.tk.call({c->blend_color1_entry, "get"}).str();
    s_.blend_color2 = strip_.tk.call({c->blend_color2_entry, "get"}).str();
  }
  apply_visual_effects();
  strip_.tk.try_call({"destroy", window});
}

}  // namespace orv
