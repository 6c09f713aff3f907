// The ticker window's handling: posting the menu, dragging, the expanded
// height, the canvas border, closing, coming to the front, staying on top.
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "app/ipc_decoder.hpp"
#include "ticker/layout_rules.hpp"
#include "ticker/text_ticker.hpp"
#include "tk/desktop.hpp"
#include "util/console.hpp"

namespace orv {

namespace {
constexpr int kLiveBackgroundDelayMs = 100;
constexpr int64_t kStackCheckIntervalMs = 50;
}  // namespace

void TextTicker::show_menu(int x_root, int y_root) {
  int x = x_root;
  int y = y_root - tk.call({"winfo", "height", canvas}).as_int();
  tk.update_idletasks();
  int mw = tk.call({"winfo", "reqwidth", menu}).as_int();
  int mh = tk.call({"winfo", "reqheight", menu}).as_int();
  // One strip height above the pointer. Where that is off the screen (a strip
  // at the top edge), the menu opens at the pointer instead, the way popup
  // menus usually do, so the pointer rests on its corner and not on an entry.
  if (y < 0) y = y_root;
  const int sx = tk.screen_x(), sy = tk.screen_y();
  x = std::clamp(x, sx, sx + std::max(0, tk.screen_width() - mw));
  y = std::clamp(y, sy, sy + std::max(0, tk.screen_height() - mh));
  tk.call({"tk_popup", menu, x, y});
}

void TextTicker::toggle_expand() {
  is_expanded_ = !is_expanded_;
  fit_window();
}

void TextTicker::start_move(int x, int y) {
  drag_origin_ = DragOrigin{x, y};
  // An override-redirect window gets no keyboard focus of its own: take it on
  // a click, so that Escape reaches the strip. Deferred, because a menu being
  // torn down resets the focus.
  focus_timer_.start(0, [this] { tk::desktop::focus_toplevel(tk, root); });
}

void TextTicker::move_window(int x, int y) {
  if (!drag_origin_) return;
  int dx = x - drag_origin_->x;
  int dy = y - drag_origin_->y;
  int nx = tk.call({"winfo", "x", root}).as_int() + dx;
  int ny = tk.call({"winfo", "y", root}).as_int() + dy;
  if (dx || dy) dragged_ = true;
  tk.call({"wm", "geometry", root, "+" + std::to_string(nx) + "+" + std::to_string(ny)});
}

void TextTicker::stop_move() {
  drag_origin_.reset();
  if (settings_.effects.gaussian_blur_enabled) {
    // Each release schedules its own refresh; a later drag does not cancel it.
    refresh_timers_.start(kLiveBackgroundDelayMs, [this] { effects_.update_live_background(); });
  }
}

void TextTicker::toggle_canvas_border() {
  bool& border = settings_.strip.canvas_border_enabled;
  border = canvas_border_var.get();
  if (border) {
    tk.call({canvas, "configure", "-highlightthickness", 2, "-highlightbackground", "#4a4a4a", "-highlightcolor",
             "#6a6a6a", "-relief", "raised"});
  } else {
    tk.call({canvas, "configure", "-highlightthickness", 0, "-relief", "flat"});
  }
}

void TextTicker::close_ticker(Ending how) {
  std::vector<std::string> failures;
  try {
    if (auto failure = save_settings()) failures.push_back(*failure);
  } catch (const std::exception& e) {
    failures.push_back(std::string("Error saving settings: ") + e.what());
    console_line(failures.back());
  }
  if (auto failure = save_preferences()) failures.push_back(*failure);
  // Its own step and line: a failed save still closes the link, and a link
  // that fails to close is not taken for a settings problem.
  try {
    led_.disconnect_led_display();
  } catch (const std::exception& e) {
    console_line(std::string("Error closing LED output: ") + e.what());
  }
  if (how == Ending::display_lost) return;
  // The user who asked to close sees why the save failed; a session that ends
  // has nobody to answer a box, and waits for no one.
  if (how == Ending::user_close && !failures.empty()) {
    // One box for the close, a line for each file that could not be saved.
    std::string text = failures.front();
    for (size_t i = 1; i < failures.size(); ++i) text += "\n" + failures[i];
    try {
      questions_.message(MessageKind::Error, "Error", text);
    } catch (const std::exception&) {
      // The box could not be shown (or went with the window): the console
      // has the lines, and the window goes all the same.
    }
  }
  tk.try_call({"destroy", root});
}

void TextTicker::follow_screen() {
  const int old_width = tk.call({"winfo", "width", root}).as_int();
  const int width = tk.screen_width();
  const int window_height = is_expanded_ ? layout::expanded_height(ticker_height_) : ticker_height_;
  const tk::desktop::Area now{tk.call({"winfo", "x", root}).as_int(), tk.call({"winfo", "y", root}).as_int(), width,
                              window_height};
  const tk::desktop::StripPlace place = tk::desktop::strip_place(tk::desktop::monitors(tk), now, dragged_);
  dragged_ = place.kept;
  tk.call({"wm", "geometry", root,
           std::to_string(width) + "x" + std::to_string(window_height) + "+" + std::to_string(place.x) + "+" +
               std::to_string(place.y)});
  // Vertical text stands in the middle of the room right of the logo, which
  // the width changes; the effects' pictures are as wide as the strip was.
  if (layout::is_vertical(settings_.strip.text_direction.known())) {
    const std::vector<double> xy = text_coords();
    if (xy.size() >= 2) place_text(calculate_text_center_x(), xy[1]);
  }
  const EffectsSettings& e = settings_.effects;
  if ((e.gaussian_blur_enabled || e.color_blend_enabled) &&
      (width != old_width || place.x != now.x || place.y != now.y)) {
    effects_.apply_visual_effects();
  }
}

void TextTicker::handle_ipc_message(const std::string& message) {
  if (!is_activation(message)) return;
  tk.try_call({"wm", "deiconify", root});
  tk.try_call({"raise", root});
  tk.try_call({"wm", "attributes", root, "-topmost", 1});
}

namespace {
int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void TextTicker::keep_on_top() {
  // Where -topmost means nothing to a borderless window, a foreign
  // window may come to cover the strip: raise it again. One check per batch of
  // stacking changes; while a paced raise waits, the changes are left to it.
  // Checks come at most every kStackCheckIntervalMs: a window dragged
  // across the screen reports dozens of changes a second.
  if (raise_timer_.pending()) return;
  const int64_t changed_at = now_ms();
  const int64_t delay = std::max<int64_t>(0, last_stack_check_ + kStackCheckIntervalMs - changed_at);
  raise_timer_.start(static_cast<int>(delay), [this, changed_at] {
    last_stack_check_ = now_ms();
    // Our own menus and dialogs are left above the strip, and so is a window
    // that covers the whole screen or monitor (a screen locker, a full-screen
    // video): never raise over one of those.
    if (tk::desktop::cover_of(tk, root) != tk::desktop::Cover::foreign) return;
    const int64_t wait = raise_pacer_.raise_at(changed_at) - now_ms();
    if (wait <= 0) {
      raise_on_top();
      return;
    }
    raise_timer_.start(static_cast<int>(wait), [this] {
      if (tk::desktop::cover_of(tk, root) == tk::desktop::Cover::foreign) raise_on_top();
    });
  });
}

void TextTicker::raise_on_top() {
  tk.try_call({"raise", root});
  raise_pacer_.raised(now_ms());
}

void TextTicker::bind_events() {
  // Each command is bound as soon as it is made: commands_ may grow (and move
  // its elements) with every one added.
  auto bind = [this](const std::string& target, const char* event, tk::Callback fn,
                     std::initializer_list<tk::Obj> substitutions) {
    commands_.push_back(tk.command(std::move(fn)));
    const tk::Command& cmd = commands_.back();
    tk.call({"bind", target, event, substitutions.size() ? cmd.with(substitutions) : cmd.name()});
  };
  bind(root, "<Button-3>", [this](const tk::Args& a) { show_menu(a.as_int(0), a.as_int(1)); }, {"%X", "%Y"});
  bind(root, "<Escape>", [this](const tk::Args&) { close_ticker(); }, {});
  // A close request from the system or a window manager (WM_DELETE_WINDOW;
  // on Windows also Alt+F4 and the taskbar's "Close window") closes as
  // Escape does.
  commands_.push_back(tk.command([this](const tk::Args&) { close_ticker(); }));
  tk.call({"wm", "protocol", root, "WM_DELETE_WINDOW", commands_.back().name()});
  bind(canvas, "<Double-Button-1>", [this](const tk::Args&) { toggle_expand(); }, {});
  bind(canvas, "<ButtonPress-1>", [this](const tk::Args& a) { start_move(a.as_int(0), a.as_int(1)); }, {"%x", "%y"});
  bind(canvas, "<B1-Motion>", [this](const tk::Args& a) { move_window(a.as_int(0), a.as_int(1)); }, {"%x", "%y"});
  bind(canvas, "<ButtonRelease-1>", [this](const tk::Args&) { stop_move(); }, {});
  stack_watch_ = std::make_unique<tk::desktop::StackWatch>(tk, [this] { keep_on_top(); });
  screen_watch_ = std::make_unique<tk::desktop::ScreenWatch>(tk, [this] {
    if (!screen_timer_.pending()) screen_timer_.start(0, [this] { follow_screen(); });
  });
  // Keyboard focus from the start, once the strip is mapped (at the latest
  // when it is: a slow start maps it after the first timer); and back to the
  // strip whenever a dialog that held it closes. The constructor shows the
  // strip before it binds anything, so its first <Map> has gone by: the focus
  // is then taken at the event loop's first turn, before anyone can open a
  // menu or a dialog that a later one would rob.
  const bool mapped = tk.call({"winfo", "ismapped", root}).as_int() != 0;
  focus_timer_.start(mapped ? 0 : 50, [this] { tk::desktop::focus_toplevel(tk, root); });
  bind(root, "<Map>",
       [this](const tk::Args& a) {
         if (a.str(0) == root) focus_timer_.start(0, [this] { tk::desktop::focus_toplevel(tk, root); });
       },
       {"%W"});
  focus_keeper_ = std::make_unique<tk::desktop::FocusKeeper>(tk, root);
}

}  // namespace orv
