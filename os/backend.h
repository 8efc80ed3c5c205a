// What the POSIX backend's modules ask of each other. Not for programs:
// they use the Windows-shaped headers beside this one.
#pragma once

#include <optional>
#include <string>

namespace os {

// Forgets the cached current directory (machine_stop).
void path_forget_current();

// Host directory that drive `letter` (A..Z, either case) maps to through
// dosdevices/<letter>:, resolved to its real path. nullopt when there is no
// link or it points nowhere; with `report`, the last error says which.
std::optional<std::string> drive_host_root(char letter, bool report);

} // namespace os
