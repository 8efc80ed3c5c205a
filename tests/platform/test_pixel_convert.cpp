// The 8-bit to XRGB8888 conversion against a per-pixel palette lookup.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/blit.h"
#include "platform/pixel_convert.h"

namespace {

// The mask keeps each entry's top byte zero.
std::vector<std::uint32_t> random_palette(std::mt19937& rng) {
  std::vector<std::uint32_t> palette(256);
  for (auto& entry : palette)
    entry = rng() & 0x00FFFFFFu;
  return palette;
}

// Each test runs on the plain path and on the AVX2 path. The conversion
// does not wait for the blits' SIMD flag.
class ConvertPath : public testing::TestWithParam<BlitSimd> {
protected:
  // Plain is always available, so only the AVX2 instance can be skipped. That happens when the
  // widest path allowed after the cap is not the one asked for.
  void SetUp() override {
    mmx_enable(0);
    blit_simd_cap(GetParam());
    if (blit_simd_widest() != GetParam())
      GTEST_SKIP() << "this processor has no AVX2";
  }
  // Puts the cap back to its widest, so later tests are not limited to the path this one chose.
  void TearDown() override { blit_simd_cap(BlitSimd::avx2); }
};

INSTANTIATE_TEST_SUITE_P(Paths, ConvertPath, testing::Values(BlitSimd::plain, BlitSimd::avx2),
                         [](const testing::TestParamInfo<BlitSimd>& info) {
                           return info.param == BlitSimd::plain ? "plain" : "avx2";
                         });

// Every width 0..40 (the eight-at-a-time vector body and its remainder) at several
// source offsets, with padded rows on both sides; the padding stays as it
// was.
TEST_P(ConvertPath, EveryPixelIsItsPaletteEntry) {
  // A fixed seed makes any failing offset and width repeat from run to run.
  std::mt19937 rng(21);
  const auto palette = random_palette(rng);
  // The destination pitch is 192 bytes, or 48 pixels, which leaves room past the widest row of 40.
  // The source gets 8 spare bytes so offsets up to 7 stay inside it.
  constexpr int source_pitch = 53, destination_pitch = 4 * 47 + 4, rows = 4;
  std::vector<std::uint8_t> source(source_pitch * rows + 8);
  for (auto& p : source)
    p = static_cast<std::uint8_t>(rng());
  constexpr std::uint32_t untouched = 0xDEADBEEF;
  for (int offset = 0; offset < 8; ++offset)
    for (int width = 0; width <= 40; ++width) {
      // Heights cycle through 1..4. For example, width 5 at offset 2 gives 1 + 7 % 4 = 4 rows.
      const int height = 1 + (width + offset) % rows;
      // The extra slot before and after the rows catches writes outside the rectangle. Writing
      // from index 1 also shifts every row one pixel off its natural alignment.
      std::vector<std::uint32_t> actual(destination_pitch / 4 * rows + 2, untouched);
      std::vector<std::uint32_t> expected = actual;
      pixel_convert_xrgb(source.data() + offset, source_pitch, actual.data() + 1, destination_pitch, width,
                         height, palette.data());
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          expected[1 + y * (destination_pitch / 4) + x] = palette[source[offset + y * source_pitch + x]];
      // ASSERT stops at the first bad combination instead of flooding the log.
      ASSERT_EQ(actual, expected) << "offset " << offset << " width " << width;
    }
}

TEST_P(ConvertPath, FullFrameThroughAGreyRamp) {
  constexpr int width = 640, height = 480;
  std::vector<std::uint32_t> grey(256);
  // Entry i has all three channels equal to i, so each output pixel can be checked from its source
  // byte alone.
  for (std::uint32_t i = 0; i < 256; ++i)
    grey[i] = i * 0x010101u;
  std::vector<std::uint8_t> frame(width * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      frame[y * width + x] = static_cast<std::uint8_t>(x ^ y);
  std::vector<std::uint32_t> out(width * height, 0xFFFFFFFFu);
  pixel_convert_xrgb(frame.data(), width, out.data(), width * 4, width, height, grey.data());
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::uint32_t v = static_cast<std::uint8_t>(x ^ y);
      ASSERT_EQ(out[y * width + x], (v << 16) | (v << 8) | v) << x << "," << y;
    }
}

// Zero width, zero height and negative sizes must all leave the output untouched.
TEST(PixelConvert, EmptyRectangleWritesNothing) {
  const std::vector<std::uint32_t> palette(256, 1);
  const std::uint8_t source[4] = {1, 2, 3, 4};
  std::vector<std::uint32_t> out(4, 7);
  pixel_convert_xrgb(source, 4, out.data(), 16, 0, 1, palette.data());
  pixel_convert_xrgb(source, 4, out.data(), 16, 4, 0, palette.data());
  pixel_convert_xrgb(source, 4, out.data(), 16, -1, -1, palette.data());
  EXPECT_EQ(out, std::vector<std::uint32_t>(4, 7));
}

} // namespace
