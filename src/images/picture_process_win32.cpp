#include <exception>

#include "images/engine.hpp"
#include "images/picture_process.hpp"

namespace orv::images {

// In this process, on the caller's thread, under the picture lock
// (images/engine.hpp). The time budget cannot be applied to a decode already
// under way; the pixel limits bound what one can cost.
DecodeOutcome decode_picture_apart(const std::string& path, const PictureFit& fit, const DecodeBudget&,
                                   const std::atomic<bool>& stop) {
  DecodeOutcome out;
  if (stop.load()) {
    out.error = "abandoned";
    return out;
  }
  try {
    out.picture = engine().load_picture(path, fit, &out.source);
    out.kind = DecodeOutcome::Kind::Decoded;
  } catch (const Unsupported& e) {
    out.kind = DecodeOutcome::Kind::Unsupported;
    out.error = e.what();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  return out;
}

}  // namespace orv::images
