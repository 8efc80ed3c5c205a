// One hive of the registry as its file is now on disk: the parsed file and
// an index of its keys. A hive is parsed again whenever its file changed
// since it was read, and a change is applied to the file as it is on disk
// and written straight back, so that two processes never lose each other's
// changes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "os/error.h"
#include "os/registry.h"
#include "os/registry_file.h"

namespace os {

// What identifies the file we parsed: a writer that replaces it by rename
// changes the inode, one that rewrites it in place changes size or mtime.
struct RegFileStamp {
  bool exists = false;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const RegFileStamp&) const = default;
};

// A key of the parsed file. Keys that only appear in other keys' paths
// have no blocks of their own.
struct RegKeyNode {
  std::string name;
  std::size_t parent = 0;
  std::vector<std::size_t> children;
  std::vector<std::size_t> blocks;
};

struct RegHive {
  bool loaded = false;
  // Changed by a batch and not yet written.
  bool pending = false;
  std::string host_path;
  RegFileStamp stamp;
  RegFile file;
  std::vector<RegKeyNode> nodes; // nodes[0] is the hive's root
  // "<parent node>\\<lower-case name>" -> node, for lookups by name.
  std::unordered_map<std::string, std::size_t> child_index;
};

// Key and value names compare without regard to ASCII case.
bool reg_same_name(std::string_view a, std::string_view b);

// The hive as it is on disk now. nullptr with the last error set when the
// prefix is unusable or the file cannot be read or parsed
// (Error::registry_corrupt). A missing file is a hive without keys.
RegHive* reg_hive_load(Hive hive);

// Runs `change` on the hive as it is on disk, under a lock that other
// processes of ours respect, and writes the result back atomically. The
// change returns Error::none to have the file written, REG_HIVE_UNCHANGED
// when there is nothing to write, or an error (with its last error set) to
// leave the file alone. Refused with Error::sharing_violation while a Wine
// server runs for the prefix.
inline constexpr Error REG_HIVE_UNCHANGED = static_cast<Error>(0xFFFFFFFF);
Error reg_hive_change(Hive hive, const std::function<Error(RegHive&)>& change);

std::optional<std::size_t> reg_hive_child(const RegHive& hive, std::size_t node, std::string_view name);
// Files block number `block` under its key, making the key and its parents
// as needed; returns the key's node.
std::size_t reg_hive_index_block(RegHive& hive, std::size_t block);

// Forgets both parsed hives.
void reg_hive_reset();

} // namespace os
