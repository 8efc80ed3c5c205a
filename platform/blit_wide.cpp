/*
 * SSE2 and AVX2 row kernels for the plain copy, the zero-keyed copy and the byte fill of 8-bit
 * buffers, built only for x86-64. Each exported blit_*_sse2 or blit_*_avx2 function walks the
 * rows, stepping source and destination by their own pitches, and hands each row to a row kernel.
 * Rows narrower than a vector fall to small helpers built from overlapping scalar or half-width
 * moves. The two blit_cpu_has_* probes tell the caller at run time which kernels the processor can
 * execute.
 */
#include "platform/blit_wide.h"

#if defined(__x86_64__)

#include <cstddef>
#include <cstring>
#include <immintrin.h>

// Each row is split on the destination's alignment: one unaligned vector
// covers the head, the body goes in aligned vector stores, and one unaligned
// vector ending at the row's last byte covers the tail. The head and tail
// vectors may overlap the body; writing the same bytes twice gives the same
// result for a copy, a fill and a keyed merge alike (the merge of a source
// with its own result is that result). Rows narrower than a vector use
// overlapping halves the same way.

namespace {

using std::size_t;
using std::uint8_t;

// Offset of the first vector-aligned byte of the row after `destination`,
// 1..`vector` (a row that starts aligned has its first vector done by the
// unaligned head store already).
size_t aligned_start(const uint8_t* destination, size_t vector) {
  // vector must be a power of two. Example: a destination 5 bytes past a 16-byte boundary with
  // vector 16 gives 16 - 5 = 11, and d + 11 is aligned; an aligned destination gives 16, not 0.
  return vector - (reinterpret_cast<std::uintptr_t>(destination) & (vector - 1));
}

// Copies n < 16 bytes with two overlapping moves of the widest size that fits.
void copy_small(const uint8_t* s, uint8_t* d, size_t n) {
  // Both halves are loaded before either store. Example n = 11: bytes 0..7 and 3..10 are moved,
  // bytes 3..7 twice with the same values.
  if (n >= 8) {
    std::uint64_t a, b;
    std::memcpy(&a, s, 8);
    std::memcpy(&b, s + n - 8, 8);
    std::memcpy(d, &a, 8);
    std::memcpy(d + n - 8, &b, 8);
  } else if (n >= 4) {
    std::uint32_t a, b;
    std::memcpy(&a, s, 4);
    std::memcpy(&b, s + n - 4, 4);
    std::memcpy(d, &a, 4);
    std::memcpy(d + n - 4, &b, 4);
  } else {
    for (size_t i = 0; i < n; ++i)
      d[i] = s[i];
  }
}

void fill_small(uint8_t* d, size_t n, uint8_t color) {
  // Multiplying by 0x0101010101010101 repeats the colour in all eight bytes (0xAB gives
  // 0xABAB...AB), so any 4 or 8 of them store the same run whatever the byte order.
  const std::uint64_t pattern = 0x0101010101010101ull * color;
  if (n >= 8) {
    std::memcpy(d, &pattern, 8);
    std::memcpy(d + n - 8, &pattern, 8);
  } else if (n >= 4) {
    std::memcpy(d, &pattern, 4);
    std::memcpy(d + n - 4, &pattern, 4);
  } else {
    for (size_t i = 0; i < n; ++i)
      d[i] = color;
  }
}

// Source bytes that are 0 keep the destination's byte: the source is 0
// exactly where the mask is set, so an OR of the two parts merges them.
__m128i merge_sse2(__m128i source, __m128i destination) {
  // Example: source byte 0x00 over destination 0x37 sets the mask to 0xFF and keeps 0x37; source
  // 0x12 leaves the mask 0 and yields 0x12.
  const __m128i transparent = _mm_cmpeq_epi8(source, _mm_setzero_si128());
  return _mm_or_si128(source, _mm_and_si128(transparent, destination));
}

void keyed8_sse2(const uint8_t* s, uint8_t* d) {
  // Only the low 8 bytes are loaded and stored; the zeroed upper half compares as transparent but
  // is never written back.
  const __m128i v = merge_sse2(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s)),
                               _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(d), v);
}

void keyed16u_sse2(const uint8_t* s, uint8_t* d) {
  const __m128i v = merge_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                               _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
}

// n < 16.
void keyed_small(const uint8_t* s, uint8_t* d, size_t n) {
  // For 8..15 bytes the second merge reads destination bytes the first one already wrote where
  // they overlap, which the merge leaves unchanged.
  if (n >= 8) {
    keyed8_sse2(s, d);
    keyed8_sse2(s + n - 8, d + n - 8);
  } else {
    for (size_t i = 0; i < n; ++i)
      if (s[i] != 0)
        d[i] = s[i];
  }
}

void copy_row_sse2(const uint8_t* s, uint8_t* d, size_t n) {
  if (n < 16) {
    copy_small(s, d, n);
    return;
  }
  // The unaligned head store covers bytes 0..15, so the body may start anywhere from 1 to 16.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
  size_t i = aligned_start(d, 16);
  // Four loads, then four stores per 64 bytes; only the destination is aligned, so the source is
  // always read unaligned.
  for (; i + 64 <= n; i += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
    const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), a);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
  }
  for (; i + 16 <= n; i += 16)
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
  // Example n = 40 with the destination 5 bytes past a 16-byte boundary: head 0..15, body 11..26,
  // i stops at 27, and this store covers 24..39.
  if (i < n)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16)));
}

void keyed_row_sse2(const uint8_t* s, uint8_t* d, size_t n) {
  if (n < 16) {
    keyed_small(s, d, n);
    return;
  }
  keyed16u_sse2(s, d);
  size_t i = aligned_start(d, 16);
  // The body's destination loads are aligned because i is; they may read bytes the head merge
  // already wrote.
  for (; i + 16 <= n; i += 16) {
    auto* to = reinterpret_cast<__m128i*>(d + i);
    _mm_store_si128(to,
                    merge_sse2(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)), _mm_load_si128(to)));
  }
  if (i < n)
    keyed16u_sse2(s + n - 16, d + n - 16);
}

void fill_row_sse2(uint8_t* d, size_t n, uint8_t color) {
  if (n < 16) {
    fill_small(d, n, color);
    return;
  }
  const __m128i v = _mm_set1_epi8(static_cast<char>(color));
  // Only the head and tail stores are unaligned; n of exactly 16 at an aligned address is done by
  // the head alone, since i becomes 16.
  _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
  size_t i = aligned_start(d, 16);
  for (; i + 64 <= n; i += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 16), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 32), v);
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i + 48), v);
  }
  for (; i + 16 <= n; i += 16)
    _mm_store_si128(reinterpret_cast<__m128i*>(d + i), v);
  if (i < n)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), v);
}

// The target attribute lets this function use AVX2 instructions in a build that does not otherwise
// enable them; running it on a processor without AVX2 faults, so it is reached only through the
// exported AVX2 entry points.
__attribute__((target("avx2"))) void copy_row_avx2(const uint8_t* s, uint8_t* d, size_t n) {
  if (n < 32) {
    // 16..31 bytes: two overlapping 16-byte moves, as copy_small does with 8-byte ones.
    if (n >= 16) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + n - 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), a);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), b);
    } else {
      copy_small(s, d, n);
    }
    return;
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)));
  size_t i = aligned_start(d, 32);
  for (; i + 128 <= n; i += 128) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 64));
    const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 96));
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), a);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 64), c);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 96), e);
  }
  for (; i + 32 <= n; i += 32)
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i),
                       _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)));
  if (i < n)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + n - 32)));
}

__attribute__((target("avx2"))) __m256i merge_avx2(__m256i source, __m256i destination) {
  // The same merge as merge_sse2, over 32 bytes.
  const __m256i transparent = _mm256_cmpeq_epi8(source, _mm256_setzero_si256());
  return _mm256_or_si256(source, _mm256_and_si256(transparent, destination));
}

__attribute__((target("avx2"))) void keyed32u_avx2(const uint8_t* s, uint8_t* d) {
  // Loads and stores unaligned, so it serves both the head at d and the tail at d + n - 32.
  auto* to = reinterpret_cast<__m256i*>(d);
  _mm256_storeu_si256(
      to, merge_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s)), _mm256_loadu_si256(to)));
}

__attribute__((target("avx2"))) void keyed_row_avx2(const uint8_t* s, uint8_t* d, size_t n) {
  if (n < 32) {
    if (n >= 16) {
      // Rows of 16..31 bytes use the SSE2 merge twice, overlapping in the middle.
      keyed16u_sse2(s, d);
      keyed16u_sse2(s + n - 16, d + n - 16);
    } else {
      keyed_small(s, d, n);
    }
    return;
  }
  keyed32u_avx2(s, d);
  size_t i = aligned_start(d, 32);
  // Unrolled by two: both aligned destination vectors are read and merged before either is stored.
  for (; i + 64 <= n; i += 64) {
    auto* to = reinterpret_cast<__m256i*>(d + i);
    const __m256i a =
        merge_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), _mm256_load_si256(to));
    const __m256i b = merge_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32)),
                                 _mm256_load_si256(to + 1));
    _mm256_store_si256(to, a);
    _mm256_store_si256(to + 1, b);
  }
  for (; i + 32 <= n; i += 32) {
    auto* to = reinterpret_cast<__m256i*>(d + i);
    _mm256_store_si256(
        to, merge_avx2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), _mm256_load_si256(to)));
  }
  // The tail merge may overlap the last body vector; there it reads bytes already merged.
  if (i < n)
    keyed32u_avx2(s + n - 32, d + n - 32);
}

__attribute__((target("avx2"))) void fill_row_avx2(uint8_t* d, size_t n, uint8_t color) {
  if (n < 32) {
    if (n >= 16) {
      const __m128i v = _mm_set1_epi8(static_cast<char>(color));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + n - 16), v);
    } else {
      fill_small(d, n, color);
    }
    return;
  }
  const __m256i v = _mm256_set1_epi8(static_cast<char>(color));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(d), v);
  size_t i = aligned_start(d, 32);
  for (; i + 128 <= n; i += 128) {
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 32), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 64), v);
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i + 96), v);
  }
  for (; i + 32 <= n; i += 32)
    _mm256_store_si256(reinterpret_cast<__m256i*>(d + i), v);
  // n is at least 32 here, so d + n - 32 never falls before the row's start.
  if (i < n)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + n - 32), v);
}

} // namespace

bool blit_cpu_has_sse2() {
  // __builtin_cpu_supports reads the processor's feature bits at run time, independent of the
  // flags this file was compiled with.
  return __builtin_cpu_supports("sse2");
}
bool blit_cpu_has_avx2() {
  return __builtin_cpu_supports("avx2");
}

void blit_copy_sse2(const uint8_t* source, int width, int height, int source_pitch, uint8_t* destination,
                    int destination_pitch) {
  // width is cast to size_t unchecked; blit.cpp's dispatchers return before calling here when
  // width or height is 0 or less.
  for (int row = 0; row < height; ++row)
    copy_row_sse2(source + std::ptrdiff_t{row} * source_pitch,
                  destination + std::ptrdiff_t{row} * destination_pitch, static_cast<size_t>(width));
}

// Call only when blit_cpu_has_avx2 is true; blit_simd_widest in blit.cpp yields avx2 only then.
__attribute__((target("avx2"))) void blit_copy_avx2(const uint8_t* source, int width, int height,
                                                    int source_pitch, uint8_t* destination,
                                                    int destination_pitch) {
  for (int row = 0; row < height; ++row)
    copy_row_avx2(source + std::ptrdiff_t{row} * source_pitch,
                  destination + std::ptrdiff_t{row} * destination_pitch, static_cast<size_t>(width));
}

void blit_copy_keyed_sse2(const uint8_t* source, int width, int height, int source_pitch,
                          uint8_t* destination, int destination_pitch) {
  for (int row = 0; row < height; ++row)
    keyed_row_sse2(source + std::ptrdiff_t{row} * source_pitch,
                   destination + std::ptrdiff_t{row} * destination_pitch, static_cast<size_t>(width));
}

__attribute__((target("avx2"))) void blit_copy_keyed_avx2(const uint8_t* source, int width, int height,
                                                          int source_pitch, uint8_t* destination,
                                                          int destination_pitch) {
  for (int row = 0; row < height; ++row)
    keyed_row_avx2(source + std::ptrdiff_t{row} * source_pitch,
                   destination + std::ptrdiff_t{row} * destination_pitch, static_cast<size_t>(width));
}

void blit_fill_sse2(uint8_t* buffer, int width, int height, int pitch, uint8_t color) {
  for (int row = 0; row < height; ++row)
    fill_row_sse2(buffer + std::ptrdiff_t{row} * pitch, static_cast<size_t>(width), color);
}

__attribute__((target("avx2"))) void blit_fill_avx2(uint8_t* buffer, int width, int height, int pitch,
                                                    uint8_t color) {
  for (int row = 0; row < height; ++row)
    fill_row_avx2(buffer + std::ptrdiff_t{row} * pitch, static_cast<size_t>(width), color);
}

#endif
