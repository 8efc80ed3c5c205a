// Reads a database file held in memory, for listing, verifying and
// extracting it. Every offset, count and length is checked against the
// image, so a damaged archive gives an error text, never a read outside it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "foundation/archive_format.h"

struct ListedMember {
  std::string directory; // "." or "ART\SUB"
  std::string name;
  MemberEntry entry;
  std::string path() const { return directory == ARC_ROOT_KEY ? name : directory + "\\" + name; }
};

struct ArchiveListing {
  std::vector<std::string> directories;
  std::vector<ListedMember> members; // in index order
  std::uint64_t index_size = 0;
};

// Parses the directory and member indexes. Empty string on success.
std::string archive_read_index(std::span<const std::uint8_t> image, ArchiveListing& listing);

// Unpacks one member into `out` and checks that it yields exactly its size.
std::string archive_read_member(std::span<const std::uint8_t> image, const MemberEntry& entry,
                                std::vector<std::uint8_t>& out);

// "lzss", "stored", "chunked" or "unknown".
const char* archive_type_name(std::uint32_t type);
