// What the standard fixture's menu must show, computed from the fixture's
// own pattern functions, and the check of a screenshot against it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "support_autorun.h"

namespace autorun_test {

inline constexpr int HIDDEN = -1;
inline constexpr int NORMAL = 0, SELECTED = 1, DISABLED = 2, FOCUS = 3;

// The look of each button of the standard fixture in creation order
// (Install, Play, Uninstall, Exit, ViewReadme, InstallDX); HIDDEN for one
// that is not shown.
using Looks = std::array<int, 6>;

// Default places of the six buttons.
inline constexpr std::array<std::array<int, 2>, 6> PLACES{
    {{20, 20}, {20, 20}, {20, 248}, {20, 324}, {20, 172}, {20, 96}}};

// A button at a place of its own, drawn after the six: the pictures of
// `button` in `look`.
struct Placed {
  int x, y, button, look;
};

// Every pixel of the screenshot against the background with the buttons in
// their looks (a later button over an earlier one); reports the first few
// differences.
void expect_screen(const std::string& png, const Looks& looks, const std::vector<Placed>& more = {});

} // namespace autorun_test
