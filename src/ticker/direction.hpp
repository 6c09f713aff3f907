#pragma once
// The text's direction of travel, as the menu and the settings file name it.
#include <array>
#include <span>

#include "util/closed.hpp"

namespace orv {

enum class Direction { left, right, up, down };

inline constexpr std::array<Named<Direction>, 4> kDirectionNames{{
    {Direction::left, "left"},
    {Direction::right, "right"},
    {Direction::up, "up"},
    {Direction::down, "down"},
}};
constexpr std::span<const Named<Direction>> names_of(Direction) { return kDirectionNames; }

}  // namespace orv
