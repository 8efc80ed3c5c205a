// The rectangle copies and fills on the processor's vector units: SSE2
// (16 bytes a step) and AVX2 (32 bytes a step). The blit module picks one at
// run time; callers pass a width and height above 0 and only call a unit's
// kernels when the processor has it.
#pragma once

#include <cstdint>

#if defined(__x86_64__)
// SSE2 is part of every x86-64 processor; AVX2 is probed.
inline constexpr bool blit_wide_built = true;
#else
inline constexpr bool blit_wide_built = false;
#endif

bool blit_cpu_has_sse2();
bool blit_cpu_has_avx2();

void blit_copy_sse2(const std::uint8_t* source, int width, int height, int source_pitch,
                    std::uint8_t* destination, int destination_pitch);
void blit_copy_avx2(const std::uint8_t* source, int width, int height, int source_pitch,
                    std::uint8_t* destination, int destination_pitch);
void blit_copy_keyed_sse2(const std::uint8_t* source, int width, int height, int source_pitch,
                          std::uint8_t* destination, int destination_pitch);
void blit_copy_keyed_avx2(const std::uint8_t* source, int width, int height, int source_pitch,
                          std::uint8_t* destination, int destination_pitch);
void blit_fill_sse2(std::uint8_t* buffer, int width, int height, int pitch, std::uint8_t color);
void blit_fill_avx2(std::uint8_t* buffer, int width, int height, int pitch, std::uint8_t color);
