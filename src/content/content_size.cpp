#include "content/content_size.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "ticker/layout_rules.hpp"

namespace orv::content {

int64_t line_count(const std::string& text) { return std::count(text.begin(), text.end(), '\n') + 1; }

namespace {

constexpr int64_t kMargin = 40;      // around a picture or the lines of a report
constexpr int64_t kIconMargin = 60;  // around an icon and its text
constexpr int64_t kLineGap = 10;     // between the lines of an RTF report
constexpr int64_t kOtherReportHeight = 400;
constexpr int kImageMaxHeight = 200;
constexpr int kImageReportMaxHeight = 300;
constexpr int kScreenSideMargin = 100;

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The screen less its margin; never negative, even on a screen narrower
// than the margin.
int screen_max_width(ScreenSize screen) { return std::max(screen.width - kScreenSideMargin, 0); }

int64_t picture_height(const ContentItem& item, ScreenSize screen, int default_max_height) {
  int64_t max_width = item.max_width.value_or(screen_max_width(screen));
  int64_t max_height = item.max_height.value_or(default_max_height);
  int64_t width = item.width.value_or(static_cast<int>(max_width));
  int64_t height = item.height.value_or(static_cast<int>(max_height));
  if (width == 0) return max_height + kMargin;
  return std::min(floor_div(max_width * height, width), max_height) + kMargin;
}

// A text with an icon shows in the ticker's font, on one line; a marker in
// its own size, with a line of font size + kLineGap for each line after the
// first.
int64_t text_height(const ContentItem& item, int font_size, const ContentMeasures& measures) {
  int64_t extra_lines = 0;
  if (item.type == ContentKind::Marker) {
    font_size = shown_font_size(item.font_size, font_size);
    extra_lines = line_count(item.text) - 1;
  }
  const int64_t text = int64_t{font_size} + extra_lines * (int64_t{font_size} + kLineGap);
  if (item.icon_path && measures.icon_height) {
    if (auto h = measures.icon_height(*item.icon_path)) return int64_t{*h} + text + kIconMargin;
  }
  return text + kMargin;
}

int64_t report_height(const ContentItem& item, ScreenSize screen, int font_size, const ContentMeasures& measures) {
  switch (item.format) {
    case ReportFormat::Image: return picture_height(item, screen, kImageReportMaxHeight);
    case ReportFormat::Rtf: {
      size_t lines = measures.rtf_line_count ? measures.rtf_line_count(item.path) : 0;
      if (lines == 0) return kOtherReportHeight;
      // A count that large makes the strip absurd anyway; keep the product in range.
      auto n = static_cast<int64_t>(std::min<size_t>(lines, size_t{1} << 31));
      int64_t size = n * (int64_t{font_size} + kLineGap) + kMargin;
      if (measures.rtf_text_height) {
        if (auto drawn = measures.rtf_text_height(item)) size = std::max(size, int64_t{*drawn} + kMargin);
      }
      return size;
    }
    case ReportFormat::Pdf: break;
  }
  return kOtherReportHeight;
}

}  // namespace

int calculate_content_size(const ContentItem& item, ScreenSize screen, int user_selected_height, int font_size,
                           const ContentMeasures& measures) {
  int64_t size = user_selected_height;
  switch (item.type) {
    case ContentKind::Image: size = picture_height(item, screen, kImageMaxHeight); break;
    case ContentKind::Report: size = report_height(item, screen, font_size, measures); break;
    case ContentKind::TextWithIcon: size = text_height(item, font_size, measures); break;
    case ContentKind::Marker: {
      size = text_height(item, font_size, measures);
      if (measures.marker_text_height) {
        if (auto drawn = measures.marker_text_height(item)) size = std::max<int64_t>(size, *drawn);
      }
      break;
    }
  }
  size = std::max<int64_t>(size, user_selected_height);
  return static_cast<int>(std::min<int64_t>(size, std::numeric_limits<int>::max()));
}

int shown_font_size(const std::optional<int>& own, int font_size) {
  return std::clamp(own.value_or(font_size), -layout::kMaxFontSize, layout::kMaxFontSize);
}

int content_height_limit(ScreenSize screen) { return std::max(screen.height / 2, 0) + static_cast<int>(kMargin); }

ImageLimits image_limits(int width, int height, ScreenSize screen) {
  return {std::min(width, screen_max_width(screen)), std::min(height, std::max(screen.height / 2, 0))};
}

}  // namespace orv::content
