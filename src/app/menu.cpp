// The dark context menu and its four cascades.
#include "app/menu.hpp"

#include <functional>

#include "dialogs/dialog_style.hpp"

namespace orv {
namespace {

constexpr const char* kMenuBg = "#0a0a0a";
constexpr const char* kMenuFg = "#ffffff";
// Check marks: Tk's default is black, which vanishes on the dark menus. The
// main menu's teal; in the cascades the text colour, which also stands out on
// their teal and orange highlights.
constexpr const char* kMainCheckMark = style::kAccentTeal;
constexpr const char* kCascadeCheckMark = kMenuFg;

// Check shares Command's path in add_entries and differs there in the Tk entry type and the added
// variable.
enum class Kind { Command, Check, Cascade, Separator };

// One menu row as plain data, turned into a Tk entry by add_entries, which reads just the fields
// its kind needs. The label and colour are bare pointers, so they must point at text that outlives
// the row; the rows below pass literals and constants.
struct Entry {
  Kind kind;
  const char* label = "";
  const char* active_bg = "";
  std::function<void()> action;  // commands and check entries
  std::string variable;          // check entries
  std::string cascade;           // cascade entries: the submenu's path
};

// This helper and the three after it fill Entry by position. The variable and the cascade path are
// both strings, so reordering those two fields would still compile and silently swap them.
Entry command(const char* label, const char* bg, std::function<void()> fn) {
  return Entry{Kind::Command, label, bg, std::move(fn), "", ""};
}
Entry check(const char* label, const char* bg, const std::string& var, std::function<void()> fn) {
  return Entry{Kind::Check, label, bg, std::move(fn), var, ""};
}
// The action stays empty: add_entries makes no Tcl command for a cascade, and calling an empty
// std::function would throw.
Entry cascade(const char* label, const char* bg, const std::string& submenu) {
  return Entry{Kind::Cascade, label, bg, nullptr, "", submenu};
}
Entry separator() { return Entry{Kind::Separator, "", "", nullptr, "", ""}; }

}  // namespace

// Creates the five menus first, then fills the cascades and last the main menu. The callbacks hold
// `run` by reference, so it must outlive the stored commands, while `vars` is read here just for
// the variables' names. `commands` is appended to and never cleared. If a Tk call throws midway,
// the menus and commands made so far stay in place.
void build_menu(tk::Interp& tk, const std::string& menu, MenuCommands& run, const MenuVars& vars,
                std::vector<tk::Command>& commands) {
  // The active colours given here are defaults for the whole menu. Each entry that isn't a
  // separator replaces the background with its own, while the active text colour stays as set
  // here.
  auto make_menu = [&tk](const std::string& path, const char* active_bg, const char* active_fg, int font_size,
                         bool main_menu) {
    std::vector<tk::Obj> words{"menu",
                               path,
                               "-tearoff",
                               0,
                               "-background",
                               kMenuBg,
                               "-foreground",
                               kMenuFg,
                               "-activebackground",
                               active_bg,
                               "-activeforeground",
                               active_fg,
                               "-font",
                               style::font(font_size, "bold"),
                               "-selectcolor",
                               main_menu ? kMainCheckMark : kCascadeCheckMark};
    // The list must stay in option and value pairs, since each element becomes one word of the
    // command. Cascades skip it and keep Tk's default border.
    if (main_menu) {
      for (const tk::Obj& w : {tk::Obj("-borderwidth"), tk::Obj(3), tk::Obj("-relief"), tk::Obj("raised"),
                               tk::Obj("-activeborderwidth"), tk::Obj(2)})
        words.push_back(w);
    }
    tk.call(words);
  };
  // Entries appear in the order of the vector, as each one is added at the end of the menu.
  auto add_entries = [&tk, &commands](const std::string& path, const std::vector<Entry>& entries) {
    for (const auto& e : entries) {
      // Separators leave before the shared options below, because Tk rejects a label or an active
      // background on them.
      if (e.kind == Kind::Separator) {
        tk.call({path, "add", "separator"});
        continue;
      }
      std::vector<tk::Obj> words{path, "add"};
      if (e.kind == Kind::Cascade) {
        words.insert(words.end(), {"cascade", "-label", e.label, "-menu", e.cascade});
      } else {
        // The action is copied into the callback because the entries are temporaries that are gone
        // once add_entries returns, long before a click. The command is stored first and its name
        // then read from the stored object, which keeps the Tcl command alive.
        commands.push_back(tk.command([fn = e.action](const tk::Args&) { fn(); }));
        words.insert(words.end(), {e.kind == Kind::Check ? "checkbutton" : "command", "-label", e.label, "-command",
                                   commands.back().name()});
        // Tk flips the variable before it runs the command, so a toggle operation finds the new
        // value already in it.
        if (e.kind == Kind::Check) words.insert(words.end(), {"-variable", e.variable});
      }
      // This overrides the menu's own highlight: Text Color lights up in #a855f7 although the main
      // menu is created with #ff6b6b.
      words.insert(words.end(), {"-activebackground", e.active_bg});
      tk.call(words);
    }
  };

  // Tk wants a cascade's menu to be a child of the menu that opens it, hence the shared prefix:
  // ".menu" gives ".menu.direction".
  const std::string direction_menu = menu + ".direction";
  const std::string logo_menu = menu + ".logo";
  const std::string led_menu = menu + ".led";
  const std::string queue_menu = menu + ".queue";
  // The main menu has to come first, as Tk refuses to create a widget whose parent doesn't exist.
  make_menu(menu, "#ff6b6b", "#ffffff", 11, true);
  make_menu(queue_menu, "#ff6b6b", "#000000", 10, false);
  make_menu(direction_menu, "#ffd700", "#000000", 10, false);
  make_menu(logo_menu, style::kAccentMint, "#000000", 10, false);
  make_menu(led_menu, style::kAccentOrange, "#000000", 10, false);

  // Returns the click action for one direction. The value is captured by copy because the
  // parameter is gone by the time of the click; `run` refers to the caller's object.
  auto direction = [&run](Direction d) { return [&run, d] { run.set_text_direction(d); }; };
  add_entries(direction_menu, {
                                  command("⬅️  Left", "#ffd700", direction(Direction::left)),
                                  command("➡️  Right", "#ffd700", direction(Direction::right)),
                                  command("⬆️  Up", "#ffd700", direction(Direction::up)),
                                  command("⬇️  Down", "#ffd700", direction(Direction::down)),
                              });

  // Same pattern as the direction helper, with the mode copied into each action.
  auto mode = [&run](LogoMode m) { return [&run, m] { run.set_logo_animation_mode(m); }; };
  // None and the check entry are separate operations: one passes LogoMode::none to
  // set_logo_animation_mode(), the other calls toggle_logo_animation(). Nothing here keeps the
  // tick and the chosen mode in step.
  add_entries(logo_menu, {
                             check("✨ Enable Animations", style::kAccentMint, vars.logo_anim.name(),
                                   [&run] { run.toggle_logo_animation(); }),
                             separator(),
                             command("🔄 Rotation", style::kAccentMint, mode(LogoMode::rotation)),
                             command("⬆️  Upward Scroll", style::kAccentMint, mode(LogoMode::upward_scroll)),
                             command("⏸️  None", style::kAccentMint, mode(LogoMode::none)),
                             separator(),
                             command("⏱️  Set Animation Interval", style::kAccentMint,
                                     [&run] { run.set_logo_animation_interval(); }),
                         });

  add_entries(queue_menu, {
                              command("Add Text with Icon…", "#ff6b6b", [&run] { run.add_text_with_icon(); }),
                              command("Add Image…", "#ff6b6b", [&run] { run.add_image(); }),
                              command("Add Report…", "#ff6b6b", [&run] { run.add_report(); }),
                              command("Add Marker…", "#ff6b6b", [&run] { run.add_marker(); }),
                              separator(),
                              command("Show Queue…", "#ff6b6b", [&run] { run.show_queue(); }),
                              command("Clear Queue", "#ff6b6b", [&run] { run.clear_queue(); }),
                          });

  // The check entry's tick follows the variable, so code that changes the LED state elsewhere must
  // set that variable too.
  add_entries(led_menu, {
                            check("✨ Enable LED Display", style::kAccentOrange, vars.led_enabled.name(),
                                  [&run] { run.toggle_led_display(); }),
                            separator(),
                            command("🔌 Serial/USB LED", style::kAccentOrange, [&run] { run.setup_serial_led(); }),
                            command("🌐 Network LED", style::kAccentOrange, [&run] { run.setup_network_led(); }),
                            command("📱 Android LED", style::kAccentOrange, [&run] { run.setup_android_led(); }),
                            separator(),
                            command("⚙️  LED Settings", style::kAccentOrange, [&run] { run.show_led_settings(); }),
                        });

  // The three cascade rows reuse the path strings the submenus were created with. Tk accepts a
  // path that names no menu, so a mistyped one would raise no error and simply open nothing.
  add_entries(
      menu, {
                command("📄 Select Text File", "#ff6b6b", [&run] { run.load_text_file(); }),
                command("🖼️  Load Logo", "#ff6b6b", [&run] { run.load_logo(); }),
                cascade("📋 Content Queue", "#ff6b6b", queue_menu),
                separator(),
                command("🔤 Font Family", style::kAccentTeal, [&run] { run.select_font(); }),
                command("📏 Font Size", style::kAccentTeal, [&run] { run.set_font_size(); }),
                command("✨ Font Style", style::kAccentTeal, [&run] { run.select_font_style(); }),
                command("🎨 Text Color", "#a855f7", [&run] { run.select_text_color(); }),
                command("🎭 Background Color", "#a855f7", [&run] { run.select_bg_color(); }),
                command("⚡ Set Scroll Speed", style::kAccentOrange, [&run] { run.set_scroll_speed(); }),
                separator(),
                cascade("📐 Text Direction", "#ffd700", direction_menu),
                cascade("🎬 Logo Animation", style::kAccentMint, logo_menu),
                separator(),
                command("✨ Transparency Effects", style::kAccentMint, [&run] { run.show_transparency_menu(); }),
                separator(),
                check("🔲 Canvas Border", "#6366f1", vars.canvas_border.name(), [&run] { run.toggle_canvas_border(); }),
                separator(),
                cascade("💡 Smart LED Display", style::kAccentOrange, led_menu),
                separator(),
                command("ℹ️  About", "#10b981", [&run] { run.show_about(); }),
            });
}

}  // namespace orv
