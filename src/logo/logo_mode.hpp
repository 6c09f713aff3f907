#pragma once
// The logo's animation modes, as the menu and the settings file name them.
#include <array>
#include <span>

#include "util/closed.hpp"

namespace orv {

enum class LogoMode { rotation, upward_scroll, none };

inline constexpr std::array<Named<LogoMode>, 3> kLogoModeNames{{
    {LogoMode::rotation, "rotation"},
    {LogoMode::upward_scroll, "upward_scroll"},
    {LogoMode::none, "none"},
}};
constexpr std::span<const Named<LogoMode>> names_of(LogoMode) { return kLogoModeNames; }

}  // namespace orv
