// Composing Windows paths as text, without touching the machine.
#pragma once

#include <string>
#include <string_view>

namespace os {

// `dir` and `name` joined by exactly one backslash: none is added when
// `dir` already ends in a separator, and the separators `name` starts with
// are dropped. "C:" and "GAMES" make "C:\GAMES"; "C:\" and "\X" make "C:\X";
// an empty `name` leaves `dir` with its one trailing backslash.
std::string path_join(std::string_view dir, std::string_view name);

} // namespace os
