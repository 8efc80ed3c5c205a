// The sample disc's uninstaller: removes what an installation recorded in
// its uninstall log. Everything is checked before anything is removed: a
// log that is damaged, or that names a path outside the places an
// installation writes to (its destination, the user's Start menu) or not
// on a drive, is refused as a whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uninstall_log_reader.h"

// The configuration file the disc's configuration program writes into the
// destination after the log is closed: it belongs to the installation but
// cannot be in its log.
inline constexpr std::string_view GAME_CONFIG_FILE = "duskfen.cfg";

struct UninstallPlan {
  std::string log_path;    // full Windows path of the log
  std::string destination; // the directory that holds the log
  std::string program;     // the title the log's header names
  // The entries, every path made full (absolute, no "." or ".."); registry
  // entries hold the key below HKEY_LOCAL_MACHINE.
  std::vector<UlogEntry> entries;
};

// Reads and checks the log at `log_path`. nullopt with `problem` set when
// it cannot be used; nothing has been changed then.
std::optional<UninstallPlan> uninstall_plan(std::string_view log_path, std::string& problem);

// What an uninstallation did, one line of text per item.
struct UninstallReport {
  std::vector<std::string> removed;
  std::vector<std::string> kept;   // left on purpose (not empty, still used)
  std::vector<std::string> failed; // could not be removed
};

// Removes what the plan names: the files and shortcuts, the game's
// configuration file, the registry keys the installation created (deepest
// first, each only when it has no subkeys left), the Uninstall and App
// Paths entries that point at this installation, the log, the directories
// it made (deepest first, each only when empty) and, when no other
// installation uses it, the uninstaller's own copy in the Windows
// directory.
UninstallReport uninstall_run(const UninstallPlan& plan);
