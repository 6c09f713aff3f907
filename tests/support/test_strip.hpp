#pragma once
// A strip without the ticker: the canvas, the text and its shadow on the root
// window, at a height the test sets, for driving one component alone through
// the interface it is given. Requests to lay out the text do nothing.
#include "ticker/strip.hpp"
#include "tk/interp.hpp"

namespace orv::test {

class TestStrip final : public Strip {
 public:
  explicit TestStrip(tk::Interp& interp, int height = 60) : Strip(interp), height_(height) {
    tk.call({"canvas", canvas, "-highlightthickness", 0, "-height", height});
    tk.call({"pack", canvas, "-fill", "both", "-expand", 1});
    shadow_ = tk.call({canvas, "create", "text", 3, height / 2 + 3, "-text", "x", "-anchor", "w"}).as_int();
    text_ = tk.call({canvas, "create", "text", 0, height / 2, "-text", "x", "-anchor", "w"}).as_int();
  }

  int height_;
  ItemId logo_, clip_;

  int height() const override { return height_; }
  int user_selected_height() const override { return height_; }
  bool dynamic_height_active() const override { return false; }
  void enlarge_for_content(int height) override { height_ = height; }
  void revert_to_normal_height() override {}
  int text_id() const override { return text_; }
  int text_shadow_id() const override { return shadow_; }
  int text_layer_top() const override { return text_; }
  void place_text(double x, double y) override {
    tk.call({canvas, "coords", text_, x, y});
    tk.call({canvas, "coords", shadow_, x + 3, y + 3});
  }
  int calculate_text_center_x() override { return width() / 2; }
  void set_text_shown(bool shown) override {
    for (int id : {text_, shadow_}) tk.call({canvas, "itemconfigure", id, "-state", shown ? "normal" : "hidden"});
  }
  std::vector<int> text_box() override {
    std::vector<int> box;
    for (const tk::Obj& v : tk.call({canvas, "bbox", text_}).elements()) box.push_back(v.as_int());
    return box;
  }
  std::vector<double> text_coords() override {
    std::vector<double> xy;
    for (const tk::Obj& v : tk.call({canvas, "coords", text_}).elements()) xy.push_back(v.as_double());
    return xy;
  }
  void show_instead_of_text(std::optional<std::string>) override {}
  void update_text() override {}
  void repaint_background() override {}
  ItemId logo_id() const override { return logo_; }
  ItemId logo_clip_rect() const override { return clip_; }

 private:
  int shadow_ = 0, text_ = 0;
};

}  // namespace orv::test
