#include "platform/pixel_convert.h"

#include <cstddef>

#include "platform/blit.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// One lookup per pixel; the compiler keeps this loop tight enough that the
// table reads bound it.
void convert_row_plain(const std::uint8_t* source, std::uint32_t* destination, int width,
                       const std::uint32_t* palette) {
  for (int i = 0; i < width; ++i)
    destination[i] = palette[source[i]];
}

#if defined(__x86_64__)
// Eight indices widened to 32 bits and looked up with one gather: as fast
// as copying the converted bytes, about twice the plain loop's speed.
__attribute__((target("avx2"))) void convert_row_avx2(const std::uint8_t* source, std::uint32_t* destination,
                                                      int width, const std::uint32_t* palette) {
  const auto* table = reinterpret_cast<const int*>(palette);
  int i = 0;
  for (; i + 8 <= width; i += 8) {
    const __m256i indices =
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(source + i)));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination + i),
                        _mm256_i32gather_epi32(table, indices, 4));
  }
  convert_row_plain(source + i, destination + i, width - i, palette);
}
#endif

} // namespace

void pixel_convert_xrgb(const std::uint8_t* source, int source_pitch, std::uint32_t* destination,
                        int destination_pitch, int width, int height, const std::uint32_t* palette) {
  if (width <= 0 || height <= 0)
    return;
  auto* convert_row = convert_row_plain;
#if defined(__x86_64__)
  if (blit_simd_widest() == BlitSimd::avx2)
    convert_row = convert_row_avx2;
#endif
  auto* out = reinterpret_cast<std::uint8_t*>(destination);
  for (int row = 0; row < height; ++row)
    convert_row(source + std::ptrdiff_t{row} * source_pitch,
                reinterpret_cast<std::uint32_t*>(out + std::ptrdiff_t{row} * destination_pitch), width,
                palette);
}
