#pragma once
// Image formats that the libvips build at hand cannot read are decoded by the
// system instead (system_decoder_posix.cpp, system_decoder_win32.cpp).
// Debian's libvips reads BMP and ICO through ImageMagick; the libvips that
// ships for Windows has no loader for them, so there the Windows Imaging
// Component decodes them and libvips does the rest (scaling, colour).
#include <optional>
#include <string_view>

#include <vips/vips8>

#include "vips_module/image_probe.hpp"

namespace orv::images::vipsmod {

// The image `bytes` (of `format`; for an icon, `frame` is the entry to take)
// as 8-bit RGBA, when the system decodes this format here; nullopt when
// libvips reads it itself. Throws orv::Error when the system's decoder fails.
std::optional<vips::VImage> decode_by_system(probe::Format format, std::string_view bytes, int frame);

}  // namespace orv::images::vipsmod
