// Tk's own file dialog (X11) globs with the patterns, heeding case.
#include "dialogs/file_patterns.hpp"

namespace orv {

std::vector<FileType> dialog_file_types(const std::vector<FileType>& types) {
  std::vector<FileType> out = types;
  for (FileType& t : out) {
    for (std::string& p : t.patterns) p = any_case_pattern(p);
  }
  return out;
}

}  // namespace orv
