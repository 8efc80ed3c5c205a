// The database file's layout, shared by the reader and the packing tools.
//
//   1. Directory index: a string map image of directory paths relative to
//      the archive root (backslash separated, no leading or trailing
//      backslash); entry 0 is the root ".". Its data blocks are ignored.
//   2. One member index per directory, in directory order: a string map
//      image of file names with 16-byte data blocks, each a MemberEntry
//      written as four big-endian 32-bit integers.
//   3. Member data at the offsets the entries give.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr std::uint32_t ARC_TYPE_MASK = 0xF0;
inline constexpr std::uint32_t ARC_TYPE_LZSS = 0x10;    // one LZSS stream
inline constexpr std::uint32_t ARC_TYPE_STORED = 0x20;  // raw bytes
inline constexpr std::uint32_t ARC_TYPE_CHUNKED = 0x40; // 16 KB chunks

// A chunked member is a sequence of chunks of ARC_CHUNK_SIZE member bytes
// (the last one the rest), each behind a 16-bit big-endian header h: with
// ARC_CHUNK_RAW set, h & ARC_CHUNK_LENGTH raw bytes follow, else h bytes of
// one LZSS stream.
inline constexpr std::size_t ARC_CHUNK_SIZE = 16384;
inline constexpr std::uint16_t ARC_CHUNK_RAW = 0x8000;
inline constexpr std::uint16_t ARC_CHUNK_LENGTH = 0x7FFF;

// Every string map image starts with this header: four big-endian 32-bit
// integers, the entry count, the capacity, the size of each entry's data
// block and a reserved 0.
inline constexpr std::size_t MAP_IMAGE_HEADER_SIZE = 16;
using MapImageHeaderBytes = std::array<std::uint8_t, MAP_IMAGE_HEADER_SIZE>;

struct MapImageHeader {
  std::int32_t count = 0;
  std::int32_t capacity = 0;
  std::int32_t data_size = 0;
};

constexpr MapImageHeader map_image_header_parse(const MapImageHeaderBytes& bytes) {
  const auto be32 = [&](std::size_t at) {
    const std::uint32_t value = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                (std::uint32_t{bytes[at + 2]} << 8) | std::uint32_t{bytes[at + 3]};
    return static_cast<std::int32_t>(value);
  };
  return {.count = be32(0), .capacity = be32(4), .data_size = be32(8)};
}

constexpr MapImageHeaderBytes map_image_header_bytes(const MapImageHeader& header) {
  MapImageHeaderBytes bytes{};
  const auto put = [&](std::size_t at, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    bytes[at] = static_cast<std::uint8_t>(v >> 24);
    bytes[at + 1] = static_cast<std::uint8_t>(v >> 16);
    bytes[at + 2] = static_cast<std::uint8_t>(v >> 8);
    bytes[at + 3] = static_cast<std::uint8_t>(v);
  };
  put(0, header.count);
  put(4, header.capacity);
  put(8, header.data_size);
  return bytes;
}

// A header that can describe an image: no negative count or size, and no
// more entries than there is room for (with no room, the entries that
// follow would be left unread and the next image misread).
constexpr bool map_image_header_valid(const MapImageHeader& header) {
  return header.count >= 0 && header.data_size >= 0 && header.count <= std::max(header.capacity, 0);
}

inline constexpr int ARC_ENTRY_SIZE = 16;
inline constexpr char ARC_ROOT_KEY[] = ".";

struct MemberEntry {
  std::uint32_t flags;       // storage type in bits 4-7
  std::uint32_t offset;      // absolute offset of the data in the archive
  std::uint32_t size;        // unpacked length
  std::uint32_t packed_size; // packed bytes (LZSS members)
};

// The storage type of an entry: flags of 0 mean LZSS; otherwise bits 4-7,
// which may name no known type.
constexpr std::uint32_t arc_storage_type(const MemberEntry& entry) {
  return entry.flags == 0 ? ARC_TYPE_LZSS : entry.flags & ARC_TYPE_MASK;
}

// Upper bound on what an LZSS stream of packed_length bytes can unpack to
// (a 17-byte group makes at most 144 bytes).
constexpr std::uint64_t arc_lzss_max_output(std::uint64_t packed_length) {
  return (packed_length / 17 + 1) * 144;
}
