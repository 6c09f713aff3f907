#pragma once
// The items of the content queue: what the strip shows in turn in place of
// its text. Four kinds, a closed set; their names are strings only in the
// queue file.
//
// One record serves every kind; each member says which kinds use it, and the
// members a kind does not use stay empty. Plain values, no ownership beyond
// their own strings.
#include <optional>
#include <string>
#include <string_view>

namespace orv::content {

enum class ContentKind { TextWithIcon, Image, Report, Marker };
enum class ReportFormat { Pdf, Rtf, Image };

struct ContentItem {
  ContentKind type = ContentKind::TextWithIcon;

  // text_with_icon, marker: the text shown.
  std::string text;
  // text_with_icon, marker: the icon file; no value for no icon.
  std::optional<std::string> icon_path;

  // image, report: the file shown.
  std::string path;
  // report only.
  ReportFormat format = ReportFormat::Pdf;

  // image, "image" report: the image file's size and the largest size it is
  // shown at. No value where the file could not be measured; the size rule
  // and the drawing then use their defaults.
  std::optional<int> width;
  std::optional<int> height;
  std::optional<int> max_width;
  std::optional<int> max_height;

  // text_with_icon (all four), marker (all but font_style, which is always
  // bold): copied from the ticker when the item is made from the menu. An
  // item from the queue file may leave them out: no value means the ticker's
  // own, read when the item is drawn.
  std::optional<std::string> font_family;
  std::optional<int> font_size;
  std::optional<std::string> font_style;
  std::optional<std::string> text_color;

  bool operator==(const ContentItem&) const = default;
};

// "text_with_icon", "image", "report", "marker".
std::string_view kind_name(ContentKind kind);
std::optional<ContentKind> kind_from_name(std::string_view name);

// "pdf", "rtf", "image".
std::string_view format_name(ReportFormat format);
std::optional<ReportFormat> format_from_name(std::string_view name);

// Whether the item is drawn as a picture: an image, or a report of format
// "image". Its exit test follows the picture, not the main text, and it
// carries the four image sizes.
bool is_picture(const ContentItem& item);

}  // namespace orv::content
