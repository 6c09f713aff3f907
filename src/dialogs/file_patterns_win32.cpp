// The Windows file dialog matches patterns in any case by itself.
#include "dialogs/file_patterns.hpp"

namespace orv {

std::vector<FileType> dialog_file_types(const std::vector<FileType>& types) { return types; }

}  // namespace orv
