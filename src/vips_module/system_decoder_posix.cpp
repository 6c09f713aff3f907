#include "vips_module/system_decoder.hpp"

namespace orv::images::vipsmod {

// libvips reads every accepted format here.
std::optional<vips::VImage> decode_by_system(probe::Format, std::string_view, int) { return std::nullopt; }

}  // namespace orv::images::vipsmod
