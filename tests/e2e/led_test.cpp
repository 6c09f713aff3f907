// The LED output driven like a person: a network display set up in its dialog
// through the menu, and Escape with a display that never answers.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include "support/e2e.hpp"
#include "support/fake_led.hpp"
#include "support/wait.hpp"
#include "ticker/text_ticker.hpp"

namespace orv::test {
namespace {

using namespace std::chrono_literals;

constexpr int kLedCascadeEntry = 18;  // "💡 Smart LED Display" in the main menu
constexpr int kNetworkEntry = 3;      // "🌐 Network LED" in the cascade

// Where the network dialog's widgets lie: measured once, before the program starts.
const std::map<std::string, WidgetRect>& network_dialog_spots() {
  static const auto spots = measure_window(
      [](TextTicker& t) {
        t.led().setup_network_led();
        return toplevel_titled(t.strip().tk, "Setup Network LED");
      },
      {".ip", ".port", ".save"});
  return spots;
}

std::string network_settings(int port) {
  return R"({"led_enabled": true, "led_type": "network", "led_ip": "127.0.0.1", "led_port_num": )" +
         std::to_string(port) + "}";
}

TEST(LedEndToEnd, ANetworkDisplaySetUpInItsDialogGetsTheText) {
  FakeHttpDisplay display;
  const auto& spots = network_dialog_spots();
  const auto& main = menu_layout(".menu");
  const auto& cascade = menu_layout(".menu.led");
  RunningTicker t;

  // Menu → "💡 Smart LED Display" → "🌐 Network LED".
  click(200, 30, 3);
  ASSERT_TRUE(wait_for_menu());
  xdo({"mousemove", "240", std::to_string(30 + main.center_y[kLedCascadeEntry])});
  auto led_menu = wait_for_menu("led");
  ASSERT_TRUE(led_menu) << "the cascade did not open";
  click(led_menu->x + 60, led_menu->y + cascade.center_y[kNetworkEntry]);

  auto dialog = wait_for_window("Setup Network LED");
  ASSERT_TRUE(dialog) << "no setup dialog";
  ASSERT_TRUE(wait_for_focus("Setup Network LED")) << "the dialog did not take the keyboard focus";
  click(dialog->x + spots.at(".ip").center_x(), dialog->y + spots.at(".ip").center_y());
  type_text("127.0.0.1");
  click(dialog->x + spots.at(".port").center_x(), dialog->y + spots.at(".port").center_y());
  press_key("End");
  for (int i = 0; i < 4; ++i) press_key("BackSpace");  // the 8080 it opened with
  type_text(std::to_string(display.port()));
  click(dialog->x + spots.at(".save").center_x(), dialog->y + spots.at(".save").center_y());

  auto success = wait_for_window("Success");
  ASSERT_TRUE(success) << "no Success box";
  // Without a window manager the box may not get the keyboard: then its OK
  // button is clicked below.
  wait_for_focus("Success", 1s);
  press_key("Return");
  if (!wait_until([] { return find_windows("Success").empty() || !find_windows("Success")[0].mapped; }, 1000ms)) {
    // The box did not have the keyboard: its OK button, bottom centre.
    click(success->x + success->width / 2, success->y + success->height - 22);
  }
  EXPECT_TRUE(wait_until([] { return find_windows("Setup Network LED").empty(); }, 3000ms))
      << "the dialog closes with the box";

  const std::string where = "127.0.0.1:" + std::to_string(display.port());
  EXPECT_TRUE(t.proc->wait_for_output("Connected to network LED: " + where, 5s)) << t.proc->out();
  ASSERT_TRUE(display.wait_for(1, 5s)) << "no text reached the display";
  EXPECT_EQ(display.requests().front().body, R"({"text":"WELCOME TO KV-9","color":"white"})");

  t.escape();
  ASSERT_EQ(t.wait_exit(), 0);
  std::string saved = t.app.read_settings();
  EXPECT_NE(saved.find(R"("led_enabled": true, "led_type": "network", "led_port": null, "led_ip": "127.0.0.1", )"
                       R"("led_port_num": )" +
                       std::to_string(display.port())),
            std::string::npos)
      << saved;
}

// Whether a shared library whose file name contains `name` is mapped into the process.
bool maps_library(pid_t pid, const std::string& name) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  for (std::string line; std::getline(maps, line);)
    if (line.find(name) != std::string::npos) return true;
  return false;
}

TEST(LedEndToEnd, TheHttpClientIsLoadedByTheFirstHttpDeliveryOnly) {
  FakeHttpDisplay display;
  {
    // The strip at its defaults: LED output off.
    RunningTicker t;
    for (const char* lib : {"liborvanta-http", "libcurl", "liborvanta-images", "libvips"})
      EXPECT_FALSE(maps_library(t.proc->pid(), lib)) << lib << " is loaded at start";
  }
  RunningTicker t(network_settings(display.port()));
  ASSERT_TRUE(display.wait_for(1, 5s)) << "no text reached the display";
  EXPECT_TRUE(maps_library(t.proc->pid(), "liborvanta-http"));
  EXPECT_TRUE(maps_library(t.proc->pid(), "libcurl"));
  EXPECT_EQ(display.requests().front().body, R"({"text":"WELCOME TO KV-9","color":"white"})");
}

TEST(LedEndToEnd, EscapeClosesPromptlyWhileTheDisplayNeverAnswers) {
  FakeTcpDisplay hung(FakeTcpDisplay::Mode::silent);
  RunningTicker t(network_settings(hung.port()));
  // Deliveries hang on the display from the first tick; the connection test
  // at 3 s reaches it.
  ASSERT_TRUE(t.proc->wait_for_output("Connected to network LED: 127.0.0.1:" + std::to_string(hung.port()), 8s));
  ASSERT_GE(hung.accepted(), 1);

  click(t.window.x + 400, t.window.y + t.window.height / 2);
  ASSERT_TRUE(wait_for_strip_focus());
  auto t0 = std::chrono::steady_clock::now();
  press_key("Escape");
  auto status = t.wait_exit(3000);
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  ASSERT_EQ(status, 0);
  EXPECT_LT(ms, 1500) << "Escape waited for the display";
  EXPECT_NE(t.app.read_settings().find(R"("led_enabled": true)"), std::string::npos);
}

}  // namespace
}  // namespace orv::test
