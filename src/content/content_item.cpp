/*
 * Maps the two content enums to their queue-file names and back, and tells which items count as
 * pictures. Each enum has one table that both directions search in order, so a name that is
 * written can be read again.
 */
#include "content/content_item.hpp"

#include <array>
#include <utility>

namespace orv::content {
namespace {

constexpr std::array<std::pair<ContentKind, std::string_view>, 4> kKinds{{
    {ContentKind::TextWithIcon, "text_with_icon"},
    {ContentKind::Image, "image"},
    {ContentKind::Report, "report"},
    {ContentKind::Marker, "marker"},
}};

constexpr std::array<std::pair<ReportFormat, std::string_view>, 3> kFormats{{
    {ReportFormat::Pdf, "pdf"},
    {ReportFormat::Rtf, "rtf"},
    {ReportFormat::Image, "image"},
}};

template <typename Enum, size_t N>
std::string_view name_of(const std::array<std::pair<Enum, std::string_view>, N>& table, Enum value) {
  for (const auto& [e, name] : table)
    if (e == value) return name;
  // A value without a table row gives an empty view, so a new enumerator needs a row here too.
  return {};
}

template <typename Enum, size_t N>
std::optional<Enum> value_of(const std::array<std::pair<Enum, std::string_view>, N>& table, std::string_view name) {
  for (const auto& [e, n] : table)
    if (n == name) return e;
  // Names match exactly, case included: "pdf" is found, "PDF" gives no value.
  return std::nullopt;
}

}  // namespace

std::string_view kind_name(ContentKind kind) { return name_of(kKinds, kind); }
std::optional<ContentKind> kind_from_name(std::string_view name) { return value_of(kKinds, name); }

std::string_view format_name(ReportFormat format) { return name_of(kFormats, format); }
std::optional<ReportFormat> format_from_name(std::string_view name) { return value_of(kFormats, name); }

bool is_picture(const ContentItem& item) {
  // PDF and RTF reports are not pictures here; code that draws a PDF page as one tests for it
  // separately.
  return item.type == ContentKind::Image || (item.type == ContentKind::Report && item.format == ReportFormat::Image);
}

}  // namespace orv::content
