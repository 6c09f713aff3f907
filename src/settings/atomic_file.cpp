// The test hook shared by both platforms' replacements.
#include "settings/atomic_file.hpp"

#include "settings/atomic_file_steps.hpp"

namespace orv::settings {
namespace {
std::function<int(ReplaceStep)>& hook() {
  static std::function<int(ReplaceStep)> h;
  return h;
}
}  // namespace

void set_replace_hook(std::function<int(ReplaceStep)> h) { hook() = std::move(h); }

int before_step(ReplaceStep step) { return hook() ? hook()(step) : 0; }

}  // namespace orv::settings
