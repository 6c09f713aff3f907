#pragma once
// The colour blend's modes, as the effects dialog and the settings file name
// them (exact, lower case).
#include <array>
#include <span>

#include "util/closed.hpp"

namespace orv {

enum class BlendMode { gradient, overlay, multiply, screen, soft_light };

inline constexpr std::array<Named<BlendMode>, 5> kBlendModeNames{{
    {BlendMode::gradient, "gradient"},
    {BlendMode::overlay, "overlay"},
    {BlendMode::multiply, "multiply"},
    {BlendMode::screen, "screen"},
    {BlendMode::soft_light, "soft_light"},
}};
constexpr std::span<const Named<BlendMode>> names_of(BlendMode) { return kBlendModeNames; }

}  // namespace orv
