// The machine the programs run on: a Wine prefix. The prefix is the directory
// named by WINEPREFIX, or ~/.wine when that is unset. A prefix that does not
// exist is created minimally in Wine's own layout, so that Wine can later use
// (and update) it:
//   drive_c/windows, drive_c/users/<user>, dosdevices/c: -> ../drive_c,
//   dosdevices/z: -> /, system.reg and user.reg with Wine's headers, the
//   user's "Programs" shell folder, and HKCU\Software\Wine "Version"="win95".
#pragma once

#include <string>

namespace os {

// Finds (or creates) the prefix. 0 on success, -1 with last_error_text().
// Every other os/ call starts the machine on first use; calling this early
// lets a program report a broken prefix before doing anything else.
int machine_start();
// Forgets all cached state (prefix, current directory, open registry
// hives). Tests switch prefixes with machine_stop + setenv + machine_start.
void machine_stop();

// Host path of the prefix directory, without a trailing slash.
const std::string& machine_prefix();
// The Unix login name that the prefix's profile directory is named after.
const std::string& machine_user();

} // namespace os
