// What the POSIX backend's modules ask of each other. Not for programs:
// they use the Windows-shaped headers in os/.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

#include "os/error.h"
#include "os/handle.h"

namespace os {

// Maps a host errno to the Windows pair; `what` names the object for the text.
void set_last_error_from_host(int host_errno, std::string_view what);

// A handle's host object: the descriptor of a lock file, the id of a
// child process.
inline Handle handle_of(int host_id) {
  return static_cast<Handle>(host_id);
}
inline int host_id_of(Handle handle) {
  return static_cast<int>(handle);
}

// True when the write about to be made to the file at `win_path` is the
// one a test asked to fail (os/fault.h); counts the write otherwise.
bool fault_write_fails(std::string_view win_path);

// Forgets the cached current directory (machine_stop).
void path_forget_current();

// Host directory that drive `letter` (A..Z, either case) maps to through
// dosdevices/<letter>:, resolved to its real path. nullopt when there is no
// link or it points nowhere; with `report`, the last error says which.
std::optional<std::string> drive_host_root(char letter, bool report);

// What is at a mapped path, as stat tells it (symbolic links followed).
struct HostLook {
  bool exists = false;
  struct stat info {}; // when it exists
};

// path_to_host, also telling what is at the host path. Mapping a path looks
// at every name in it already, so this mostly costs no further call.
std::optional<std::string> path_to_host_looking(std::string_view win_path, HostLook* look);

// The first name in the host directory `dir` (in byte order) that differs
// from `name` only in ASCII case; `dir_info` is the directory's stat, taken
// just before. A listing of the directory read for an earlier lookup is used
// again while the directory's times show no change.
std::optional<std::string> dir_find_other_case(const std::string& dir, const struct stat& dir_info,
                                               std::string_view name);
// The program has made the new name `host`: the kept listing learns it.
void dir_listing_added(const std::string& host);
// The program has removed or renamed a name, or let another program run:
// the kept listing is read again at the next lookup.
void dir_listing_forget();

// A Windows path made absolute, its host path, and what is there now.
struct HostTarget {
  std::string full;
  std::string host;
  bool exists = false;
  struct stat info {}; // when it exists (symbolic links followed)
};

// Clears the last error, then maps the path; nullopt (with the last error)
// when it cannot be mapped.
std::optional<HostTarget> host_target(std::string_view win_path);
// The runtime's errors for a name that is missing, or a directory where a
// file is wanted.
void set_not_found(const HostTarget& target);
void set_is_directory(const HostTarget& target);

} // namespace os
