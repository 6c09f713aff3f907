#pragma once
// The ticker seen as the content queue's strip: each operation maps to the
// ticker's own fields and steps.
#include "content/content_strip.hpp"

namespace orv {

class TextTicker;

class TickerContentStrip final : public content::ContentStrip {
 public:
  explicit TickerContentStrip(TextTicker& t);
  ~TickerContentStrip() = default;

  int height() const override;
  int user_selected_height() const override;
  bool dynamic_height_active() const override;
  void enlarge_for_content(int height) override;
  void revert_to_normal_height() override;
  int text_id() const override;
  int text_shadow_id() const override;
  const std::string& direction() const override;
  std::vector<int> text_box() override;
  void place_text(double x, double y) override;
  int calculate_text_center_x() override;
  void set_text_shown(bool shown) override;
  const std::string& text_content() const override;
  void show_text(const std::string& text) override;
  content::StripLook look() const override;
  Questions& questions() override;

 private:
  TextTicker& t_;
};

}  // namespace orv
