#pragma once
// The ticker in-process with helpers to read what the effects leave on the
// canvas and the window: the stack of items, photo pixels, the window alpha.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "desktop.hpp"
#include "support/ticker_fixture.hpp"
#include "util/capabilities.hpp"

namespace orv::test {

class EffectsTest : public TickerTest {
 protected:
  void SetUp() override {
    TickerTest::SetUp();
    clear_wallpaper();
    saved_caps_ = capabilities();
    capabilities().WINDOWS_API_AVAILABLE = false;
  }
  void TearDown() override {
    TickerTest::TearDown();
    capabilities() = saved_caps_;
  }

  // The ticker with the loaded effects applied and the strip on the screen.
  TextTicker& start(const std::string& settings = "") {
    TextTicker& t = make_ticker(settings);
    EXPECT_TRUE(pump_until([&] { return tk->call({"winfo", "ismapped", "."}).as_bool(); }));
    pump(150);  // apply_loaded_effects runs 100 ms after construction
    return t;
  }

  double alpha() { return tk->call({"wm", "attributes", ".", "-alpha"}).as_double(); }

  // The canvas's display list, bottom first.
  std::vector<int> stack() {
    std::vector<int> out;
    for (const auto& o : tk->call({ticker->strip().canvas, "find", "all"}).elements()) out.push_back(o.as_int());
    return out;
  }
  int count_items_of_type(const std::string& type) {
    int n = 0;
    for (int id : stack()) n += tk->call({ticker->strip().canvas, "type", id}).str() == type;
    return n;
  }

  // A pixel of the photo an image item shows.
  Pixel photo_pixel(int item, int x, int y) {
    std::string image = itemcget(item, "-image");
    auto rgb = tk->call({image, "get", x, y}).elements();
    return {rgb.at(0).as_int(), rgb.at(1).as_int(), rgb.at(2).as_int()};
  }
  bool photo_transparent(int item, int x, int y) {
    std::string image = itemcget(item, "-image");
    return tk->call({image, "transparency", "get", x, y}).as_bool();
  }

 private:
  Capabilities saved_caps_;
};

}  // namespace orv::test
