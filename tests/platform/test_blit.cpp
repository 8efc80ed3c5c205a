// The blit primitives against plain loops written here from their
// definitions, on every vector path the machine has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/blit.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A byte arena whose `at(offset)` lies `offset` bytes past a 64-byte
// boundary.
struct Arena {
  // Allocates 64 spare bytes, so the alignment padding (0..63) plus the requested size always
  // fits.
  explicit Arena(std::size_t size) : storage(size + 64) {}
  std::uint8_t* at(std::size_t offset) {
    const auto base = reinterpret_cast<std::uintptr_t>(storage.data());
    // Pads to the next 64-byte boundary. A base 5 bytes past a boundary needs 59 bytes of padding,
    // and a base already on one needs 0 because of the outer modulo, so at(0) is always
    // 64-aligned.
    return storage.data() + ((64 - base % 64) % 64) + offset;
  }
  Bytes storage;
};

// Non-zero bytes come only from 1..255 and a zero appears only through zero_percent, so the caller
// sets the share of transparent bytes for keyed copies.
void fill_random(Bytes& bytes, std::mt19937& rng, int zero_percent = 0) {
  std::uniform_int_distribution<int> byte(1, 255), percent(0, 99);
  for (auto& b : bytes)
    b = percent(rng) < zero_percent ? 0 : static_cast<std::uint8_t>(byte(rng));
}

// The definition both copies are held to: a keyed copy leaves the destination byte untouched
// wherever the source byte is 0.
void reference_copy(const std::uint8_t* s, int w, int h, int sp, std::uint8_t* d, int dp, bool keyed) {
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::uint8_t v = s[y * sp + x];
      if (!keyed || v != 0)
        d[y * dp + x] = v;
    }
}

const char* level_name(BlitSimd level) {
  switch (level) {
  case BlitSimd::plain:
    return "plain";
  case BlitSimd::sse2:
    return "sse2";
  case BlitSimd::avx2:
    return "avx2";
  }
  return "?";
}

// Each test runs once per path: SIMD off, SIMD capped at SSE2, and AVX2.
class BlitPath : public testing::TestWithParam<BlitSimd> {
protected:
  void SetUp() override {
    // The plain path needs SIMD off; the vector paths need it on before the cap can select them.
    mmx_enable(GetParam() == BlitSimd::plain ? 0 : 1);
    blit_simd_cap(GetParam());
    // If the processor cannot reach the requested level, the cap yields a lower one, and the test
    // is skipped rather than run on the wrong path.
    if (blit_simd_level() != GetParam())
      GTEST_SKIP() << "this processor has no " << level_name(GetParam());
  }
  void TearDown() override {
    // Restores the uncapped, SIMD-off state, so tests outside this suite start alike.
    blit_simd_cap(BlitSimd::avx2);
    mmx_enable(0);
  }
};

INSTANTIATE_TEST_SUITE_P(Paths, BlitPath, testing::Values(BlitSimd::plain, BlitSimd::sse2, BlitSimd::avx2),
                         [](const testing::TestParamInfo<BlitSimd>& info) { return level_name(info.param); });

// Every source and destination alignment 0..63 with every width 0..80 and a
// random height 0..3; the whole destination arena is compared, so a byte
// written outside the rectangle fails as well.
void check_copies(bool keyed) {
  // Odd pitches make each later row start at a different alignment from the first.
  constexpr int source_pitch = 151, destination_pitch = 173, rows = 3;
  std::mt19937 rng(keyed ? 11 : 7);
  // The 64 extra bytes cover source offsets up to 63; the furthest read ends at 63 + 2 * 151 + 80
  // = 445.
  Arena source(64 + source_pitch * rows);
  Bytes source_bytes(source.storage.size());
  fill_random(source_bytes, rng, keyed ? 40 : 0);
  // Long transparent and long opaque stretches too, so whole vectors of each
  // kind occur.
  if (keyed)
    for (std::size_t i = 0; i < source_bytes.size(); i += 97)
      std::fill_n(source_bytes.begin() + i, std::min<std::size_t>(40, source_bytes.size() - i),
                  (i / 97) % 2 ? 0 : 9);
  // Puts the prepared bytes over the whole storage, padding included, so at() finds random data at
  // any alignment.
  source.storage = source_bytes;
  // Leaves 64 bytes of slack on each side of the largest rectangle, and all of it is compared, so
  // writes before or after the rectangle show up.
  Bytes pristine(64 + destination_pitch * rows + 64);
  // The destination is mostly non-zero, so a keyed copy that wrongly writes a transparent 0
  // changes a byte and is caught.
  fill_random(pristine, rng, 10);
  Arena actual(pristine.size()), expected(pristine.size());
  // Heights include 0, so empty rectangles must also leave everything untouched.
  std::uniform_int_distribution<int> height(0, rows);
  for (int sa = 0; sa < 64; ++sa)
    for (int da = 0; da < 64; ++da)
      for (int w = 0; w <= 80; ++w) {
        // Each call checks 64 * 64 * 81 = 331776 rectangles, each with a fresh height.
        const int h = height(rng);
        std::memcpy(actual.at(0), pristine.data(), pristine.size());
        std::memcpy(expected.at(0), pristine.data(), pristine.size());
        if (keyed)
          blit_copy_keyed(source.at(sa), w, h, source_pitch, actual.at(da), destination_pitch);
        else
          blit_copy(source.at(sa), w, h, source_pitch, actual.at(da), destination_pitch);
        reference_copy(source.at(sa), w, h, source_pitch, expected.at(da), destination_pitch, keyed);
        // Compares the whole arena from the aligned start, not only the rectangle.
        if (std::memcmp(actual.at(0), expected.at(0), pristine.size()) != 0)
          FAIL() << "source alignment " << sa << ", destination alignment " << da << ", width " << w
                 << ", height " << h;
      }
}

TEST_P(BlitPath, CopyMatchesPlainLoopAtEveryAlignment) {
  check_copies(false);
}
TEST_P(BlitPath, KeyedCopyMatchesPlainLoopAtEveryAlignment) {
  check_copies(true);
}

// Wide rectangles reach the unrolled bodies of the vector loops.
TEST_P(BlitPath, WideRectanglesMatchPlainLoops) {
  // A width up to 700 plus an offset up to 63 stays under the pitch, so rows never overlap. Only
  // five of the six rows are drawn, and the sixth is compared untouched.
  constexpr int pitch = 800, rows = 6;
  std::mt19937 rng(3);
  Arena source(pitch * rows + 64), actual(pitch * rows + 64), expected(pitch * rows + 64);
  fill_random(source.storage, rng, 30);
  std::uniform_int_distribution<int> width(81, 700), offset(0, 63), color(0, 255);
  for (int round = 0; round < 300; ++round) {
    // round % 3 takes copy, keyed copy and fill in turn, 100 rounds each.
    const int w = width(rng), sa = offset(rng), da = offset(rng), op = round % 3;
    const auto c = static_cast<std::uint8_t>(color(rng));
    fill_random(actual.storage, rng, 20);
    // expected starts as a byte copy of actual, so only the operation under test can make them
    // differ.
    std::memcpy(expected.at(0), actual.at(0), pitch * rows);
    if (op == 0) {
      blit_copy(source.at(sa), w, rows - 1, pitch, actual.at(da), pitch);
      reference_copy(source.at(sa), w, rows - 1, pitch, expected.at(da), pitch, false);
    } else if (op == 1) {
      blit_copy_keyed(source.at(sa), w, rows - 1, pitch, actual.at(da), pitch);
      reference_copy(source.at(sa), w, rows - 1, pitch, expected.at(da), pitch, true);
    } else {
      blit_fill(actual.at(da), w, rows - 1, pitch, c);
      for (int y = 0; y < rows - 1; ++y)
        std::fill_n(expected.at(da) + y * pitch, w, c);
    }
    // Compares pitch * rows bytes from the aligned start, including the bytes before da.
    ASSERT_EQ(Bytes(actual.at(0), actual.at(pitch * rows)), Bytes(expected.at(0), expected.at(pitch * rows)))
        << "operation " << op << " width " << w << " alignments " << sa << "/" << da;
  }
}

TEST_P(BlitPath, FillMatchesPlainLoopAtEveryAlignment) {
  // The odd pitch varies each row's alignment, as in check_copies; 64 * 81 fills follow, with
  // random heights 0..3 and random colours.
  constexpr int pitch = 157, rows = 3;
  std::mt19937 rng(5);
  Bytes pristine(64 + pitch * rows + 64);
  fill_random(pristine, rng);
  Arena actual(pristine.size()), expected(pristine.size());
  std::uniform_int_distribution<int> height(0, rows), color(0, 255);
  for (int da = 0; da < 64; ++da)
    for (int w = 0; w <= 80; ++w) {
      const int h = height(rng);
      const auto c = static_cast<std::uint8_t>(color(rng));
      std::memcpy(actual.at(0), pristine.data(), pristine.size());
      std::memcpy(expected.at(0), pristine.data(), pristine.size());
      blit_fill(actual.at(da), w, h, pitch, c);
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
          expected.at(da)[y * pitch + x] = c;
      ASSERT_EQ(std::memcmp(actual.at(0), expected.at(0), pristine.size()), 0)
          << "alignment " << da << " width " << w << " height " << h;
    }
}

TEST_P(BlitPath, NarrowCopyJustBeforeABoundaryMovesOnlyItsBytes) {
  Arena source(16), destination(32);
  std::iota(source.at(0), source.at(16), 1);
  std::fill_n(destination.at(0), 32, 0xEE);
  blit_copy(source.at(0), 3, 1, 16, destination.at(3), 16); // 5 bytes before the boundary at 8
  const Bytes expected_row{0xEE, 0xEE, 0xEE, 1, 2, 3, 0xEE, 0xEE, 0xEE, 0xEE};
  // Bytes 6 and 7 must stay 0xEE; a vector path that stored up to the boundary would put 4 and 5
  // there.
  EXPECT_EQ(Bytes(destination.at(0), destination.at(10)), expected_row);
}

TEST_P(BlitPath, KeyedCopyOfAnEmptySourceChangesNothing) {
  constexpr int w = 77, h = 5, pitch = 90;
  Arena source(pitch * h), destination(pitch * h);
  std::fill_n(source.at(0), pitch * h, 0);
  std::mt19937 rng(9);
  fill_random(destination.storage, rng);
  const Bytes before = destination.storage;
  // An all-zero source is fully transparent, so even an unaligned 77-wide keyed copy must write no
  // byte.
  blit_copy_keyed(source.at(0), w, h, pitch, destination.at(1), pitch);
  EXPECT_EQ(destination.storage, before);
}

TEST_P(BlitPath, NegativeSizesDoNothing) {
  Arena source(64), destination(64);
  std::fill_n(source.at(0), 64, 5);
  std::fill_n(destination.at(0), 64, 1);
  blit_copy(source.at(0), -4, 2, 8, destination.at(0), 8);
  blit_copy_keyed(source.at(0), 4, -2, 8, destination.at(0), 8);
  blit_fill(destination.at(0), -1, -1, 8, 7);
  // Each call has a negative width or height; none may touch the destination, which stays all 1.
  EXPECT_TRUE(std::all_of(destination.at(0), destination.at(64), [](std::uint8_t b) { return b == 1; }));
}

TEST(BlitSimdFlag, TurnsOnOnlyWithAVectorUnitAndOffAgain) {
#if defined(__x86_64__)
  const int expected_on = 1; // every x86-64 processor has SSE2
#else
  const int expected_on = 0;
#endif
  // mmx_enable(1) takes effect only where a vector unit exists, so the flag reads back as
  // expected_on.
  mmx_enable(1);
  EXPECT_EQ(mmx_in_use(), expected_on);
  EXPECT_EQ(blit_simd_level() != BlitSimd::plain, expected_on == 1);
  mmx_enable(0);
  EXPECT_EQ(mmx_in_use(), 0);
  // With SIMD off, the active level is plain whatever the processor offers.
  EXPECT_EQ(blit_simd_level(), BlitSimd::plain);
  // The processor's units stay known while SIMD is off.
  EXPECT_EQ(blit_simd_widest() != BlitSimd::plain, expected_on == 1);
}

// Pixel (x, y) of the rectangle is texture pixel ((tx + x) mod w, (ty + y)
// mod h), the modulo taken toward the positive side.
TEST(BlitTile, EveryPixelComesFromTheWrappedTexturePosition) {
  struct Case {
    int tw, th, tx, ty, w, h;
  };
  // Covers an offset past the width, a 1 x 1 texture, negative offsets, offsets several widths
  // out, and a zero-width rectangle that must draw nothing.
  const Case cases[] = {{4, 3, 7, 0, 10, 5},   {1, 1, 0, 0, 5, 2},   {5, 7, -3, -11, 13, 9},
                        {16, 2, 31, 5, 40, 4}, {3, 5, 100, 2, 2, 7}, {8, 8, 0, 0, 0, 3}};
  std::mt19937 rng(13);
  for (const Case& c : cases) {
    Bytes pixels(static_cast<std::size_t>(c.tw * c.th));
    fill_random(pixels, rng);
    const BlitTexture texture{.width = static_cast<std::int16_t>(c.tw),
                              .height = static_cast<std::int16_t>(c.th),
                              .pixels = pixels.data()};
    constexpr int pitch = 50;
    Bytes actual(pitch * 12, 0xAB);
    Bytes expected = actual;
    // Draws one row down and one column in on a 0xAB background, so any pixel written outside the
    // rectangle differs from expected.
    blit_tile(actual.data() + pitch + 1, c.w, c.h, pitch, texture, c.tx, c.ty);
    // Modulo toward the positive side: wrap(-3, 5) = ((-3 % 5) + 5) % 5 = 2, where plain % gives
    // -3.
    const auto wrap = [](int v, int n) { return ((v % n) + n) % n; };
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.w; ++x)
        expected[(y + 1) * pitch + 1 + x] = pixels[wrap(c.ty + y, c.th) * c.tw + wrap(c.tx + x, c.tw)];
    EXPECT_EQ(actual, expected) << "texture " << c.tw << "x" << c.th << " at " << c.tx << "," << c.ty;
  }
}

TEST(BlitTile, TextureXSevenOnAFourWideTextureStartsAtColumnThree) {
  const Bytes pixels{10, 11, 12, 13};
  const BlitTexture texture{.width = 4, .height = 1, .pixels = pixels.data()};
  Bytes row(6, 0);
  // 7 mod 4 = 3, so the row starts with pixel 13 and then wraps through 10, 11, 12, 13, 10.
  blit_tile(row.data(), 6, 1, 6, texture, 7, 0);
  EXPECT_EQ(row, (Bytes{13, 10, 11, 12, 13, 10}));
}

TEST(BlitTile, EmptyTextureDrawsNothing) {
  const Bytes pixels{1};
  Bytes row(4, 0);
  // Zero width, and next a negative height, each count as an empty texture.
  blit_tile(row.data(), 4, 1, 4, BlitTexture{.width = 0, .height = 1, .pixels = pixels.data()}, 0, 0);
  blit_tile(row.data(), 4, 1, 4, BlitTexture{.width = 1, .height = -1, .pixels = pixels.data()}, 0, 0);
  EXPECT_EQ(row, Bytes(4, 0));
}

TEST(BlitBrighten, UsesColumn147OfTheIntensityTable) {
  static std::uint8_t table[256][256];
  for (int p = 0; p < 256; ++p)
    for (int level = 0; level < 256; ++level)
      table[p][level] = static_cast<std::uint8_t>(p * 31 + level * 7 + 1);
  constexpr int pitch = 20;
  Bytes pixels(pitch * 6);
  std::iota(pixels.begin(), pixels.end(), 0);
  Bytes expected = pixels;
  // Without a table nothing changes.
  blit_brighten(pixels.data() + pitch + 2, 15, 4, pitch);
  EXPECT_EQ(pixels, expected);
  blit_set_intensity_table(table);
  blit_brighten(pixels.data() + pitch + 2, 15, 4, pitch);
  // Clears the table again, so later tests see none.
  blit_set_intensity_table(nullptr);
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 17; ++x)
      expected[y * pitch + x] = static_cast<std::uint8_t>(expected[y * pitch + x] * 31 + 147 * 7 + 1);
  EXPECT_EQ(pixels, expected);
}

TEST(BlitReplaceColor, SwapsTheTwoColoursInsideTheRectangleOnly) {
  constexpr int pitch = 12;
  std::mt19937 rng(17);
  // Only values 0..3 are used, so both swapped colours occur often.
  std::uniform_int_distribution<int> few(0, 3);
  Bytes pixels(pitch * 5);
  for (auto& p : pixels)
    p = static_cast<std::uint8_t>(few(rng));
  // pixels carries over between cases, and expected is recomputed from its current state each
  // time. The pair {3, 3} must change nothing, and {0, 3} swaps with colour 0.
  for (const auto& [a, b] : {std::pair<std::uint8_t, std::uint8_t>{1, 2}, {3, 3}, {0, 3}}) {
    Bytes expected = pixels;
    for (int y = 1; y < 4; ++y)
      for (int x = 1; x < 10; ++x) {
        auto& e = expected[y * pitch + x];
        // When a equals b, the first branch maps the colour to itself.
        e = e == a ? b : e == b ? a : e;
      }
    // Width 9 and height 3 at row 1, column 1 match the loop bounds above; every byte outside must
    // keep its value.
    blit_replace_color(pixels.data() + pitch + 1, 9, 3, pitch, a, b);
    EXPECT_EQ(pixels, expected) << int{a} << "<->" << int{b};
  }
}

} // namespace
