// The About window: a banded dialog in the About colours.
#include "app/about.hpp"

#include "dialogs/dialog_style.hpp"

namespace orv {
namespace {

constexpr const char* kAboutText =
    "Developed By: The Orvanta Team\n"
    "\n"
    "Project: Orvanta Desktop Ticker\n"
    "\n"
    "📧 Email: team@example.com\n"
    "         support@example.com\n"
    "\n"
    "📞 Extension: 0142\n"
    "\n"
    "📱 Phone: +1 202-555-0142";

constexpr int kBannerGap = 4;  // above the banner, in the band
constexpr const char* kVersionLine = "Version: " ORVANTA_VERSION;

}  // namespace

void show_about(tk::Interp& tk, const std::string& parent) {
  style::Banded frame;
  frame.title = "ℹ️  About - Orvanta";
  frame.width = 550;
  frame.height = 350;
  frame.accent = "#10b981";
  frame.pressed = "#059669";
  frame.band_fg = "#0a0a0a";
  frame.band_height = 60;
  frame.band_text = "ℹ️  ORVANTA";
  frame.band_font_size = 18;
  frame.pad_x = 25;
  frame.pad_y = 20;
  frame.buttons_pady = 15;
  style::BandedPaths d = style::open_banded(tk, frame);

  // The band holds the banner and, under it, the version.
  tk.call({"pack", "configure", d.band + ".title", "-expand", 0, "-pady", tk::Obj::list({kBannerGap, 0})});
  tk.call({"label", d.band + ".version", "-text", kVersionLine, "-font", style::font(11, "bold"), "-background",
           frame.accent, "-foreground", frame.band_fg});
  tk.call({"pack", d.band + ".version"});
  // The banner and the version need a little more than the band's 60 pixels
  // with the fonts at hand: the band grows rather than clip the version.
  auto req = [&](const std::string& w) { return tk.call({"winfo", "reqheight", w}).as_int(); };
  const int band = kBannerGap + req(d.band + ".title") + req(d.band + ".version");
  if (band > frame.band_height) tk.call({d.band, "configure", "-height", band});

  tk.call({"label", d.content + ".info", "-text", kAboutText, "-font", style::font(12, "bold"), "-foreground",
           style::kAccentTeal, "-background", style::kDialogBg, "-justify", "center"});
  tk.call({"pack", d.content + ".info", "-pady", 15});

  style::add_accent_button(tk, d, frame, "close", "✓ CLOSE", tk::Obj::list({"destroy", d.window}), 40, 12);
  // The contact block with its padding and the button row need more height
  // than 350 pixels (about 420 with the fonts at hand): the window grows to
  // show all of it rather than cut off its first and last lines.
  style::fit_to_content(tk, d, frame);
  style::finish_banded(tk, d, parent);
}

}  // namespace orv
