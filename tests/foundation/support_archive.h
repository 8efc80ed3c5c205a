// Hand-made archive images for the archive tests: members laid out exactly
// as given, with entries that may be damaged on purpose.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

struct RawMember {
  std::string name;
  std::uint32_t flags;
  Bytes stored;                             // the bytes in the archive
  std::uint32_t size;                       // the entry's unpacked size
  std::optional<std::uint32_t> offset;      // default: where the bytes land
  std::optional<std::uint32_t> packed_size; // default: stored.size()
};

struct RawDirectory {
  std::string key;
  std::vector<RawMember> members;
};

// Index first (in the order given, not sorted), then every member's bytes.
Bytes build_raw_archive(const std::vector<RawDirectory>& directories);

Bytes to_bytes(std::string_view text);
RawMember lzss_member(std::string name, const Bytes& data);
RawMember stored_member(std::string name, const Bytes& data);
RawMember chunked_member(std::string name, const Bytes& data);

} // namespace test_support
