// LZSS encoder producing the streams that lzss_unpack reads: the same
// 4096-byte ring of spaces with the write position at 4078, matches of 3 to
// 18 bytes, flag bits from the least significant up (1 = literal).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// How hard the match finder looks: the number of earlier positions with the
// same three-byte hash tried per position.
inline constexpr int LZSS_DEFAULT_CHAIN = 128;

std::vector<std::uint8_t> lzss_encode(std::span<const std::uint8_t> data, int max_chain = LZSS_DEFAULT_CHAIN);
