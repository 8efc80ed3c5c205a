// 8-bit run-length PCX pictures. The pixels come back in a buffer of the
// tracked allocator (width x height bytes, rows without gaps) that the caller
// frees with track_free; the 256-colour palette at the end of a version-5
// file (the byte 12 and 768 bytes of 8-bit red, green, blue) goes into the
// caller's palette buffer, which is left as it was when the file has none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

inline constexpr std::size_t PCX_HEADER_BYTES = 128;
inline constexpr std::size_t PCX_PALETTE_TAIL_BYTES = 769;
inline constexpr std::uint8_t PCX_PALETTE_MARKER = 12;
// Largest decoded picture accepted (height x planes x bytes per line); a
// header asking for more is damaged or meant for another program.
inline constexpr std::size_t PCX_MAX_DECODED_BYTES = 16u << 20;

// Header fields this loader uses; 16-bit values little-endian in the file.
struct PcxHeader {
  std::uint8_t version;
  int xmin, ymin, xmax, ymax;
  int planes;
  int bytes_per_line;
};
PcxHeader pcx_parse_header(const std::uint8_t* header);

// Reads the file through the archive layer ("rb"). Null when it cannot be
// opened, its header is short or inconsistent (an empty extent, decoded rows
// narrower than the picture, too large), or the run-length data ends before
// the last row.
std::uint8_t* pcx_load(const char* name, int* width, int* height, std::uint8_t* palette);
// The same over a file image in memory.
std::uint8_t* pcx_load_memory(std::span<const std::uint8_t> file, int* width, int* height,
                              std::uint8_t* palette);
