// LZSS decoder for archive members and packed chunks.
//
// A packed stream is a sequence of groups: one flag byte, then up to eight
// tokens, taken from the flag's least significant bit up. A set bit is a
// literal byte; a clear bit is a two-byte reference b0 b1 to dictionary
// position b0 + 256 * (b1 >> 4) with length (b1 & 0x0F) + 3. The dictionary
// is a 4096-byte ring that starts out as spaces with the write position at
// 4078; every output byte is also stored into it, so a reference may overlap
// the bytes it produces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace os {
struct File;
}

inline constexpr std::size_t LZSS_RING_SIZE = 4096;
inline constexpr std::size_t LZSS_RING_START = 4078;
inline constexpr std::size_t LZSS_MIN_MATCH = 3;
inline constexpr std::size_t LZSS_MAX_MATCH = 18;

// Reads at most `packed_length` bytes from `file` at its current position and
// unpacks them into `dest`, never writing more than `capacity` bytes. Stops
// when the packed bytes are used up (or the file ends), when a token needs
// more packed bytes than remain, or when the capacity is reached. Returns the
// number of bytes written; bytes of `dest` past that count (and within the
// capacity) may have been overwritten. Not re-entrant: the input buffer is
// shared.
std::size_t lzss_unpack(os::File& file, std::uint8_t* dest, std::size_t packed_length, std::size_t capacity);

// The same decoder over packed bytes already in memory.
std::size_t lzss_unpack_memory(std::span<const std::uint8_t> packed, std::uint8_t* dest,
                               std::size_t capacity);
