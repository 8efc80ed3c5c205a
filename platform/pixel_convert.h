// The 8-bit image as a true-colour display shows it: each palette index
// replaced by its palette entry as a 32-bit XRGB8888 pixel (0x00RRGGBB).
#pragma once

#include <cstdint>

// Converts a width x height rectangle; rows are `source_pitch` bytes and
// `destination_pitch` bytes apart. Takes the AVX2 path where the processor
// has it (and blit_simd_cap allows it); results are identical.
void pixel_convert_xrgb(const std::uint8_t* source, int source_pitch, std::uint32_t* destination,
                        int destination_pitch, int width, int height, const std::uint32_t* palette);
