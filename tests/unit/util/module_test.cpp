// Opening the program's modules: found in the build tree (as for every test
// program), with the reasons spelled out when a module or symbol is missing.
#include "util/module.hpp"

#include <gtest/gtest.h>

#include <string>

#include "util/error.hpp"

namespace orv {
namespace {

struct Case {
  const char* file;
  const char* symbol;
  bool present;
  const char* error;  // nullptr: the symbol is found
};

class ModuleTest : public ::testing::TestWithParam<Case> {};

TEST_P(ModuleTest, OpensTheSymbolOrSaysWhy) {
  const Case& c = GetParam();
  EXPECT_EQ(module_present(c.file), c.present);
  if (!c.error) {
    EXPECT_NE(open_module_symbol(c.file, c.symbol, "the part"), nullptr);
    return;
  }
  try {
    open_module_symbol(c.file, c.symbol, "the part");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(Modules, ModuleTest,
                         ::testing::Values(Case{ORVANTA_HTTP_MODULE, "orvanta_http_poster", true, nullptr},
                                           Case{ORVANTA_IMAGES_MODULE, "orvanta_images_engine", true, nullptr},
                                           Case{"liborvanta-none.so", "anything", false,
                                                "the part is not available (liborvanta-none.so not found)"},
                                           Case{ORVANTA_HTTP_MODULE, "orvanta_images_engine", true,
                                                "the part is not available (" ORVANTA_BUILD_LIBDIR
                                                "/" ORVANTA_HTTP_MODULE ": no orvanta_images_engine)"}));

}  // namespace
}  // namespace orv
