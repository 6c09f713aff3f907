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

}  // namespace

void show_about(tk::Interp& tk, const std::string& parent) {
  style::Banded spec;
  spec.title = "ℹ️  About - Orvanta";
  spec.width = 550;
  spec.height = 350;
  spec.accent = "#10b981";
  spec.pressed = "#059669";
  spec.band_fg = "#0a0a0a";
  spec.band_height = 60;
  spec.band_text = "ℹ️  ORVANTA";
  spec.band_font_size = 18;
  spec.pad_x = 25;
  spec.pad_y = 20;
  spec.buttons_pady = 15;
  style::BandedPaths d = style::open_banded(tk, spec);

  // The band holds the banner and, under it, the version.
  tk.call({"pack", "configure", d.band + ".title", "-expand", 0, "-pady", tk::Obj::list({4, 0})});
  tk.call({"label", d.band + ".version", "-text", "Version: " ORVANTA_VERSION, "-font", style::font(11, "bold"),
           "-background", spec.accent, "-foreground", spec.band_fg});
  tk.call({"pack", d.band + ".version"});

  tk.call({"label", d.content + ".info", "-text", kAboutText, "-font", style::font(12, "bold"), "-foreground",
           "#4ecdc4", "-background", style::kDialogBg, "-justify", "center"});
  tk.call({"pack", d.content + ".info", "-pady", 15});

  style::add_accent_button(tk, d, spec, "close", "✓ CLOSE", tk::Obj::list({"destroy", d.window}), 40, 12);
  style::finish_banded(tk, d, parent);
}

}  // namespace orv
