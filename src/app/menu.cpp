// The dark context menu and its three cascades.
#include <functional>

#include "dialogs/dialog_style.hpp"
#include "ticker/text_ticker.hpp"

namespace orv {
namespace {

constexpr const char* kMenuBg = "#0a0a0a";
constexpr const char* kMenuFg = "#ffffff";
// Check marks: Tk's default is black, which vanishes on the dark menus. The
// main menu's teal; in the cascades the text colour, which also stands out on
// their teal and orange highlights.
constexpr const char* kMainCheckMark = "#4ecdc4";
constexpr const char* kCascadeCheckMark = kMenuFg;

enum class Kind { Command, Check, Cascade, Separator };

struct Entry {
  Kind kind;
  const char* label = "";
  const char* active_bg = "";
  std::function<void()> action;  // commands and check entries
  std::string variable;          // check entries
  std::string cascade;           // cascade entries: the submenu's path
};

Entry command(const char* label, const char* bg, std::function<void()> fn) {
  return Entry{Kind::Command, label, bg, std::move(fn), "", ""};
}
Entry check(const char* label, const char* bg, const std::string& var, std::function<void()> fn) {
  return Entry{Kind::Check, label, bg, std::move(fn), var, ""};
}
Entry cascade(const char* label, const char* bg, const std::string& submenu) {
  return Entry{Kind::Cascade, label, bg, nullptr, "", submenu};
}
Entry separator() { return Entry{Kind::Separator, "", "", nullptr, "", ""}; }

}  // namespace

void TextTicker::build_menu() {
  auto make_menu = [this](const std::string& path, const char* active_bg, const char* active_fg, int font_size,
                          bool main_menu) {
    std::vector<tk::Obj> words{"menu",          path,      "-tearoff",         0,         "-background",
                               kMenuBg,         "-foreground", kMenuFg,        "-activebackground", active_bg,
                               "-activeforeground", active_fg, "-font",       style::font(font_size, "bold"),
                               "-selectcolor", main_menu ? kMainCheckMark : kCascadeCheckMark};
    if (main_menu) {
      for (tk::Obj w : {tk::Obj("-borderwidth"), tk::Obj(3), tk::Obj("-relief"), tk::Obj("raised"),
                        tk::Obj("-activeborderwidth"), tk::Obj(2)})
        words.push_back(w);
    }
    tk.call(words);
  };
  auto add_entries = [this](const std::string& path, const std::vector<Entry>& entries) {
    for (const auto& e : entries) {
      if (e.kind == Kind::Separator) {
        tk.call({path, "add", "separator"});
        continue;
      }
      std::vector<tk::Obj> words{path, "add"};
      if (e.kind == Kind::Cascade) {
        words.insert(words.end(), {"cascade", "-label", e.label, "-menu", e.cascade});
      } else {
        commands_.push_back(tk.command([fn = e.action](const tk::Args&) { fn(); }));
        words.insert(words.end(), {e.kind == Kind::Check ? "checkbutton" : "command", "-label", e.label,
                                   "-command", commands_.back().name()});
        if (e.kind == Kind::Check) words.insert(words.end(), {"-variable", e.variable});
      }
      words.insert(words.end(), {"-activebackground", e.active_bg});
      tk.call(words);
    }
  };

  const std::string direction_menu = menu + ".direction";
  const std::string logo_menu = menu + ".logo";
  const std::string led_menu = menu + ".led";
  make_menu(menu, "#ff6b6b", "#ffffff", 11, true);
  make_menu(direction_menu, "#ffd700", "#000000", 10, false);
  make_menu(logo_menu, "#00d4aa", "#000000", 10, false);
  make_menu(led_menu, "#ff9500", "#000000", 10, false);

  set_check_var(logo_anim_var, logo_animation_enabled);
  set_check_var(canvas_border_var, canvas_border_enabled);
  set_check_var(led_enabled_var, led_enabled);

  auto direction = [this](const char* d) { return [this, d] { set_text_direction(d); }; };
  add_entries(direction_menu, {
      command("⬅️  Left", "#ffd700", direction("left")),
      command("➡️  Right", "#ffd700", direction("right")),
      command("⬆️  Up", "#ffd700", direction("up")),
      command("⬇️  Down", "#ffd700", direction("down")),
  });

  add_entries(logo_menu, {
      check("✨ Enable Animations", "#00d4aa", logo_anim_var, [this] { logo_ctl.toggle_logo_animation(); }),
      separator(),
      command("🔄 Rotation", "#00d4aa", [this] { logo_ctl.set_logo_animation_mode("rotation"); }),
      command("⬆️  Upward Scroll", "#00d4aa", [this] { logo_ctl.set_logo_animation_mode("upward_scroll"); }),
      command("⏸️  None", "#00d4aa", [this] { logo_ctl.set_logo_animation_mode("none"); }),
      separator(),
      command("⏱️  Set Animation Interval", "#00d4aa", [this] { logo_ctl.set_logo_animation_interval(); }),
  });

  add_entries(led_menu, {
      check("✨ Enable LED Display", "#ff9500", led_enabled_var, [this] { led.toggle_led_display(); }),
      separator(),
      command("🔌 Serial/USB LED", "#ff9500", [this] { led.setup_serial_led(); }),
      command("🌐 Network LED", "#ff9500", [this] { led.setup_network_led(); }),
      command("📱 Android LED", "#ff9500", [this] { led.setup_android_led(); }),
      separator(),
      command("⚙️  LED Settings", "#ff9500", [this] { led.show_led_settings(); }),
  });

  add_entries(menu, {
      command("📄 Select Text File", "#ff6b6b", [this] { text_source.load_text_file(); }),
      command("🖼️  Load Logo", "#ff6b6b", [this] { logo_ctl.load_logo(); }),
      separator(),
      command("🔤 Font Family", "#4ecdc4", [this] { select_font(); }),
      command("📏 Font Size", "#4ecdc4", [this] { set_font_size(); }),
      command("✨ Font Style", "#4ecdc4", [this] { select_font_style(); }),
      command("🎨 Text Color", "#a855f7", [this] { select_text_color(); }),
      command("🎭 Background Color", "#a855f7", [this] { select_bg_color(); }),
      command("⚡ Set Scroll Speed", "#ff9500", [this] { set_scroll_speed(); }),
      separator(),
      cascade("📐 Text Direction", "#ffd700", direction_menu),
      cascade("🎬 Logo Animation", "#00d4aa", logo_menu),
      separator(),
      command("✨ Transparency Effects", "#00d4aa", [this] { effects.show_transparency_menu(); }),
      separator(),
      check("🔲 Canvas Border", "#6366f1", canvas_border_var, [this] { toggle_canvas_border(); }),
      separator(),
      cascade("💡 Smart LED Display", "#ff9500", led_menu),
      separator(),
      command("ℹ️  About", "#10b981", [this] { show_about(); }),
  });
}

}  // namespace orv
