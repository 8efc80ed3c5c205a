// Whether a Wine server runs for a prefix. A running wineserver owns the
// prefix's registry: it holds it in memory and writes it back when it exits,
// so whatever another program wrote to the files meanwhile is lost.
//
// The server's directory is server-<st_dev hex>-<st_ino hex> of the prefix
// directory. Upstream Wine keeps it under /tmp/.wine-<uid>; Debian's build
// keeps it under a private directory wine-XXXXXX of the temporary directory
// ($TMPDIR, else /tmp) and records that directory's name, bare, in the
// prefix's "wineserver" file. While the server runs it holds a POSIX write
// lock on the "lock" file inside, and its current directory is the server
// directory; the lock file stays behind, unlocked, when it exits.
#pragma once

#include <string>
#include <vector>

namespace os {

// "server-<dev>-<ino>" for the prefix directory (symbolic links followed,
// as Wine does), or "" when it cannot be examined.
std::string wine_server_dir_name(const std::string& prefix_host);

// The server directories where a server for the prefix may live: under
// /tmp/.wine-<uid>; under the directory the "wineserver" file names, taken
// as a name in $TMPDIR and in /tmp when bare and as it stands when
// absolute; under every wine-* directory of $TMPDIR and /tmp; and the
// current directory of any running process of ours that sits in a
// directory of that name. Each appears once.
std::vector<std::string> wine_server_dirs(const std::string& prefix_host);

// True when one of them has a "lock" file that another process holds
// locked; `server_dir` is then that directory.
bool wine_server_running(const std::string& prefix_host, std::string& server_dir);

} // namespace os
