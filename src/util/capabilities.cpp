/*
 * Holds the one set of flags, built all false on first use.
 */
#include "util/capabilities.hpp"

namespace orv {

Capabilities& capabilities() {
  static Capabilities caps;
  return caps;
}

}  // namespace orv
