// Builds a database file: chooses each member's storage type, packs it, and
// writes the directory index, the member indexes and the member data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/archive_format.h"
#include "tools/packing/lzss_encode.h"

enum class PackType { automatic, lzss, stored, chunked };

struct PackOptions {
  PackType force = PackType::automatic;
  // Members of at least this many bytes are chunked when the type is chosen
  // automatically, so that a reader holds one 16 KB chunk instead of the
  // whole member.
  std::uint64_t chunk_threshold = 128 * 1024;
  int max_chain = LZSS_DEFAULT_CHAIN;
};

struct PackMember {
  std::string name;                            // index key: upper case, no path
  std::optional<std::filesystem::path> source; // read when written...
  std::vector<std::uint8_t> data;              // ...or these bytes
};

struct PackDirectory {
  std::string key; // "." for the root, else "ART\SUB" in upper case
  std::vector<PackMember> members;
};

// Directories in any order; archive_write sorts them and their members.
struct PackPlan {
  std::vector<PackDirectory> directories;
};

struct EncodedMember {
  std::uint32_t type = ARC_TYPE_STORED;
  std::vector<std::uint8_t> bytes; // what goes into the archive
};

// Packs one member's bytes as `type` (automatic chooses).
EncodedMember pack_encode_member(const std::vector<std::uint8_t>& data, const PackOptions& options);

// Called after each member: done, total, member path.
using PackProgress = std::function<void(std::size_t, std::size_t, const std::string&)>;

// Sorts the plan under the map order (root first), checks the keys and
// writes the archive to `archive`. Returns an empty string on success, else
// what went wrong.
std::string archive_write(const std::filesystem::path& archive, PackPlan& plan, const PackOptions& options,
                          const PackProgress& progress = {});

// The chunk sequence of a chunked member.
std::vector<std::uint8_t> pack_chunks(const std::vector<std::uint8_t>& data, int max_chain);
