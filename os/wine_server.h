// Whether a Wine server runs for a prefix. A running wineserver owns the
// prefix's registry: it holds it in memory and writes it back when it exits,
// so whatever another program wrote to the files meanwhile is lost.
//
// The server's directory is server-<st_dev hex>-<st_ino hex> of the prefix
// directory, under /tmp/.wine-<uid> (upstream Wine) or under the directory
// that the prefix's "wineserver" file names (Debian's build). While the
// server runs it holds a POSIX write lock on the "lock" file inside.
#pragma once

#include <string>
#include <vector>

namespace os {

// The server directories where a server for the prefix would live.
std::vector<std::string> wine_server_dirs(const std::string& prefix_host);

// True when one of them has a "lock" file that another process holds
// locked; `server_dir` is then that directory.
bool wine_server_running(const std::string& prefix_host, std::string& server_dir);

} // namespace os
