#pragma once
#include <optional>

namespace orv {

// A canvas item's id; empty when there is no such item.
using ItemId = std::optional<int>;

}  // namespace orv
