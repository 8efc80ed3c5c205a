// The product's registry entries under HKEY_LOCAL_MACHINE: its company /
// title / version key, the App Paths entry of its program (which the
// autorun reads to find the game) and the Uninstall entry (which the
// Control Panel and the autorun use to start the uninstaller on the log).
// Every key created is reported to the registry logger, parents first.
#pragma once

#include <string_view>

#include "os/registry.h"

inline constexpr std::string_view APP_PATHS_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths";
inline constexpr std::string_view UNINSTALL_KEY = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A printf-style function told of every key created.
using RegLogger = int (*)(const char* format, ...);
// Sets the registry logger; null drops the lines.
void reg_set_logger(RegLogger logger);

// Opens the key below `root` with all access, creating it and every
// missing parent first; each key created is logged as
// "AddedRegKey \\HKEY_LOCAL_MACHINE\<path>". The opened key goes to `out`
// when given. 1, or 0 when a key cannot be opened or created.
int reg_open_or_create(os::Hive root, std::string_view path, os::RegKey* out);

// The product key and the App Paths entry: the program's full path as the
// unnamed value and the destination as "Path". 1 or 0.
int register_app(std::string_view company, std::string_view title, std::string_view version,
                 std::string_view destination, std::string_view executable);

// The Uninstall entry: "DisplayName" the title, "UninstallString" the
// uninstaller in the Windows directory with "-f" and the log's path. 0
// after ErrCreateRegKey when the key cannot be made.
int register_uninstall(std::string_view title, std::string_view destination);

// The text of UninstallString for a Windows directory and destination.
std::string uninstall_command(std::string_view windows_directory, std::string_view destination);

// The installing screen's registry step, from [Registry Settings].
void install_registry_entries();
