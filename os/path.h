// Windows paths on the host. A Windows path ("C:\GAMES\X", "\X", "X\Y",
// "..\Y") is made absolute against the process's current directory, which is
// itself a Windows path, and mapped to a host path through the prefix's
// dosdevices/<letter>: links. Existing names are matched without regard to
// ASCII case (exact name first, then a case-folding scan of the directory);
// names that do not exist yet keep the case they were given. Windows paths
// are ANSI text (os/code_page.h); host paths are the host's UTF-8, and each
// name is converted on the way. ".." never
// climbs above a drive root. Both separators are accepted; forward slashes
// are treated as backslashes.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// MAX_PATH: a Windows path of 260 characters or more (its NUL included)
// fails with Error::filename_too_long.
inline constexpr std::size_t MAX_PATH_LEN = 260;

// "C:\A\..\B" -> "C:\B": absolute, with ".", ".." and doubled separators
// removed, the drive letter upper-cased. There is one current directory, not
// one per drive: "C:x" is relative to it when it is on C:, else to C:\.
// nullopt (and last error) for an empty, too long or malformed path.
std::optional<std::string> path_full(std::string_view win_path);

// Host path of a Windows path. nullopt with Error::path_not_found when the
// drive has no dosdevices link or the link points nowhere, or when a parent
// directory does not exist (the last component itself may be missing).
std::optional<std::string> path_to_host(std::string_view win_path);

// Windows path of a host path: the dosdevices link whose target is the
// longest prefix of it wins (z: -> / matches everything). nullopt when no
// drive maps it.
std::optional<std::string> path_from_host(std::string_view host_path);

// The current directory as a Windows path ("C:\GAMES", "D:\"). At start it is
// the host working directory mapped back through path_from_host.
std::string dir_get_current();
// Changes the current directory (and the host working directory with it, so
// that children inherit it). 0 or -1 with the last error.
int dir_set_current(std::string_view win_path);

// Windows path of the running program file (GetModuleFileName).
std::string program_path();

// The Windows directory, "C:\windows".
std::string windows_directory();

} // namespace os
