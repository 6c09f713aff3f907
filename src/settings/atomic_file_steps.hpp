#pragma once
// Inside the replacements: where the test hook runs.
#include "settings/atomic_file.hpp"

namespace orv::settings {

// The hook's answer before `step`: 0 to go on, else the error number the step
// fails with.
int before_step(ReplaceStep step);

}  // namespace orv::settings
