// Whole-file reads and writes (declared in process.hpp), for the test
// support of both platforms.
#include <fstream>
#include <sstream>

#include "support/process.hpp"

namespace orv::test {

std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::filesystem::path& p, const std::string& content) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << content;
}

}  // namespace orv::test
