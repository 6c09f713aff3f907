// The effects dialog driven like a person: opened from the context menu,
// window transparency and the colour blend switched on with the mouse, closed
// with Escape; the choices come back after a restart.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <thread>

#include "support/e2e.hpp"
#include "support/ticker_fixture.hpp"
#include "support/wait.hpp"
#include "ticker/text_ticker.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "✨ Transparency & Visual Effects";
constexpr int kEffectsEntry = 14;  // "✨ Transparency Effects"

struct Point {
  int x = 0, y = 0;
};

// Where the dialog's controls lie: measured once, before the program starts.
// The check buttons' indicators sit at their left end.
const std::map<std::string, Point>& dialog_layout() {
  static std::map<std::string, Point> layout;
  if (layout.empty()) {
    auto rects = measure_window(
        [](TextTicker& t) {
          t.effects().show_transparency_menu();
          return t.effects().controls()->window;
        },
        {".content.transparency.check", ".content.blend.check", ".content.blur.label"});
    for (const auto& [name, r] : rects) layout[name] = {r.x + 8, r.center_y()};
  }
  return layout;
}

// The strip's top rows, away from the text: the share of pixels near `p`.
double share_near(const Screenshot& shot, Pixel p) {
  int total = 0;
  const int hits = shot.count(10, 3, 400, 6, [&](Pixel q) {
    ++total;
    return near(q, p, 3);
  });
  return static_cast<double>(hits) / total;
}

bool opacity_is(unsigned long id, double value) {
  auto o = window_opacity(id);
  return o && std::abs(*o - value) < 1e-3;
}

// Right-click, wait for the menu to show, click "✨ Transparency Effects".
// A busy machine can be slow to post the menu: then the click is tried again.
std::optional<WindowInfo> open_from_menu(const MenuLayout& main) {
  auto menu_bg = [](Pixel p) { return p == Pixel{0x0a, 0x0a, 0x0a}; };
  for (int attempt = 0; attempt < 3; ++attempt) {
    click(200, 30, 3);
    if (wait_until([&] { return Screenshot().count(205, 35, 200 + main.width - 5, 300, menu_bg) > 1000; }, 3s)) {
      click(240, 30 + main.center_y[kEffectsEntry]);
      if (auto w = wait_for_window(kTitle, 3000)) return w;
    }
    press_key("Escape");
    wait_for_menu_closed();
  }
  return std::nullopt;
}

// The default blend colours' gradient at the left edge, alpha 120, over black.
const Pixel kTint{0x1a * 120 / 255, 0x1a * 120 / 255, 0x2e * 120 / 255};

TEST(Effects, TransparencyAndBlendActFromTheDialogAndSurviveARestart) {
  // Both measured before the program starts: the measuring windows would
  // otherwise cover its strip for a moment.
  const auto& layout = dialog_layout();
  const auto& main = menu_layout(".menu");
  RunningTicker t(R"({"bg_color": "black"})");
  ASSERT_TRUE(main.enabled[kEffectsEntry]);
  EXPECT_GT(share_near(Screenshot(), Pixel{0, 0, 0}), 0.95);

  auto dialog = open_from_menu(main);
  ASSERT_TRUE(dialog);
  ASSERT_TRUE(wait_for_focus(kTitle)) << "the dialog did not take the keyboard focus";

  Point p = layout.at(".content.transparency.check");
  click(dialog->x + p.x, dialog->y + p.y);
  EXPECT_TRUE(wait_until([&] { return opacity_is(t.window.id, 0.85); }, 3s))
      << "the strip's opacity: " << window_opacity(t.window.id).value_or(-1);

  p = layout.at(".content.blend.check");
  click(dialog->x + p.x, dialog->y + p.y);
  EXPECT_TRUE(wait_until([&] { return share_near(Screenshot(), kTint) > 0.9; }, 3s)) << "the overlay's tint";

  // Escape closes the dialog, not the ticker.
  p = layout.at(".content.blur.label");
  click(dialog->x + p.x, dialog->y + p.y);
  ASSERT_TRUE(wait_for_focus(kTitle));
  press_key("Escape");
  EXPECT_TRUE(wait_until([] { return find_windows(kTitle).empty(); }, 3s));
  ASSERT_TRUE(t.proc->running());

  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  const std::string saved = t.app.read_settings();
  EXPECT_NE(saved.find("\"transparency_enabled\": true"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\"color_blend_enabled\": true"), std::string::npos) << saved;

  t.restart();
  EXPECT_TRUE(wait_until([&] { return opacity_is(t.window.id, 0.85); }, 3s)) << "opacity after the restart";
  EXPECT_TRUE(wait_until([&] { return share_near(Screenshot(), kTint) > 0.9; }, 3s)) << "tint after the restart";
  t.escape();
  EXPECT_EQ(t.wait_exit(), 0);
}

}  // namespace
}  // namespace orv::test
