#include "app/startup.hpp"

#include "util/console.hpp"

namespace orv {

int run_application(int, char**) {
  console_line("Starting Orvanta...");
  return 0;
}

}  // namespace orv
