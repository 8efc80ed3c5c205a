// The writers behind the autorun's pictures, icon and chime: their bytes
// against the file layouts, and the chime's notes found by their
// frequencies.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "tools/imaging/bmp_output.h"
#include "tools/imaging/ico_output.h"
#include "tools/mkchime/chime.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Reads a little-endian 32-bit value; at() makes a read past the end throw instead of reading
// stray memory.
std::uint32_t le32(const Bytes& b, std::size_t at) {
  return static_cast<std::uint32_t>(b.at(at)) | static_cast<std::uint32_t>(b.at(at + 1)) << 8 |
         static_cast<std::uint32_t>(b.at(at + 2)) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}

// Red, green and blue differ for every entry, and red differs from blue (i × 7), so a swapped
// channel order in the written table shows up.
Bytes test_palette() {
  Bytes palette(768);
  for (int i = 0; i < 256; ++i) {
    palette[3 * i] = static_cast<std::uint8_t>(i);
    palette[3 * i + 1] = static_cast<std::uint8_t>(255 - i);
    palette[3 * i + 2] = static_cast<std::uint8_t>(i * 7);
  }
  return palette;
}

// Width 5 pads each row to 8 bytes; the file is a 14-byte file header, a 40-byte info header, a
// 1024-byte table of 4-byte entries, then 3 rows of 8.
TEST(BitmapWriter, StoresRowsBottomUpPaddedAndTheTableAsBlueGreenRed) {
  constexpr int W = 5, H = 3;
  Bytes pixels(W * H);
  for (int i = 0; i < W * H; ++i) {
    pixels[i] = static_cast<std::uint8_t>(10 + i);
  }
  const Bytes palette = test_palette();
  const Bytes file = bmp_encode(W, H, pixels.data(), palette.data());
  ASSERT_EQ(file.size(), 14U + 40 + 1024 + 8 * H);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(le32(file, 2), file.size());
  // Offset 10 holds where the pixel rows start, right after both headers and the colour table.
  EXPECT_EQ(le32(file, 10), 14U + 40 + 1024);
  EXPECT_EQ(le32(file, 14), 40U);
  EXPECT_EQ(le32(file, 18), static_cast<std::uint32_t>(W));
  EXPECT_EQ(le32(file, 22), static_cast<std::uint32_t>(H));
  EXPECT_EQ(file[28], 8);
  for (int i = 0; i < 256; ++i) {
    // Entries are stored blue, green, red, then a zero byte.
    EXPECT_EQ(file[54 + 4 * i], palette[3 * i + 2]);
    EXPECT_EQ(file[54 + 4 * i + 1], palette[3 * i + 1]);
    EXPECT_EQ(file[54 + 4 * i + 2], palette[3 * i]);
    EXPECT_EQ(file[54 + 4 * i + 3], 0);
  }
  for (int row = 0; row < H; ++row) {
    // Row 0 of the picture is stored last: with H = 3 it starts at 54 + 1024 + 16.
    const std::size_t stored = 54 + 1024 + 8 * static_cast<std::size_t>(H - 1 - row);
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(file[stored + x], x < W ? 10 + row * W + x : 0) << row << "," << x;
    }
  }
}

// An icon file carrying one picture: a 6-byte header and one 16-byte directory entry (22 bytes),
// then a bitmap whose stated height is doubled to cover the colour rows and the 1-bit mask rows
// that follow them.
TEST(IconWriter, OnePictureWithDoubledHeightAndItsMask) {
  constexpr int W = 3, H = 2;
  const Bytes pixels = {1, 2, 3, 4, 5, 6};
  const Bytes transparent = {1, 0, 0, 0, 0, 1};
  const Bytes palette = test_palette();
  const Bytes file = ico_encode(W, H, pixels.data(), transparent.data(), palette.data());
  const std::size_t image = 22;
  const std::size_t colour_rows = image + 40 + 1024;
  const std::size_t mask_rows = colour_rows + 4 * H;
  ASSERT_EQ(file.size(), mask_rows + 4 * H);
  // Reserved 0, type 1, and a count of one picture.
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 6), (Bytes{0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(file[6], W);
  EXPECT_EQ(file[7], H);
  EXPECT_EQ(le32(file, 14), file.size() - image);
  EXPECT_EQ(le32(file, 18), image);
  // The bitmap header's height field, 8 bytes into the image, is twice the picture height.
  EXPECT_EQ(le32(file, image + 8), 2U * H);
  // Bottom row first: 4 5 6, then 1 2 3.
  EXPECT_EQ(Bytes(file.begin() + colour_rows, file.begin() + colour_rows + 8),
            (Bytes{4, 5, 6, 0, 1, 2, 3, 0}));
  // The mask: bottom row's last pixel, then the top row's first.
  EXPECT_EQ(Bytes(file.begin() + mask_rows, file.end()), (Bytes{0x20, 0, 0, 0, 0x80, 0, 0, 0}));
}

// Strength of one frequency in a stretch of samples (Goertzel).
double strength(const std::vector<std::int16_t>& samples, std::size_t from, std::size_t count, double hertz) {
  // The angular step per sample for the probed frequency at the chime's sample rate.
  const double w = 2.0 * std::numbers::pi * hertz / CHIME_RATE;
  double s1 = 0, s2 = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    const double s0 = samples[i] + 2.0 * std::cos(w) * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  // The magnitude from the last two filter states, divided by the window length so that results
  // from windows of the same size can be compared.
  return std::sqrt(s1 * s1 + s2 * s2 - 2.0 * std::cos(w) * s1 * s2) / static_cast<double>(count);
}

// The chime must start and end on zero samples, reach exactly the configured peak, and show each
// note's frequency strongly while it sounds.
TEST(Chime, FourRisingNotesFromSilenceToSilence) {
  const std::vector<std::int16_t> samples = chime_samples();
  // The sample count is the length in seconds times the rate.
  ASSERT_EQ(samples.size(), static_cast<std::size_t>(CHIME_SECONDS * CHIME_RATE));
  EXPECT_EQ(samples.front(), 0);
  EXPECT_EQ(samples.back(), 0);
  int peak = 0;
  for (const std::int16_t s : samples) {
    peak = std::max(peak, std::abs(static_cast<int>(s)));
  }
  EXPECT_EQ(peak, std::lround(CHIME_PEAK * 32767.0));
  // Each note is strong while it sounds and much weaker before it starts
  // (A5 is also the second partial of A4, so not absent).
  const auto window = static_cast<std::size_t>(0.1 * CHIME_RATE);
  // Windows of 0.1 s: one starting at each note's onset, compared with the one just before it.
  for (const ChimeNote& note : CHIME_NOTES) {
    SCOPED_TRACE(note.hertz);
    const auto start = static_cast<std::size_t>(note.start * CHIME_RATE);
    const double during = strength(samples, start, window, note.hertz);
    EXPECT_GT(during, 1000.0);
    // A note that starts within the first window has no earlier window to compare with.
    if (start >= window) {
      EXPECT_LT(strength(samples, start - window, window, note.hertz), during / 4);
    }
  }
  // The WAVE file is a 44-byte header followed by 16-bit samples, with the sample rate at offset
  // 24.
  const Bytes file = wave_encode(samples, CHIME_RATE);
  ASSERT_EQ(file.size(), 44 + 2 * samples.size());
  EXPECT_EQ(le32(file, 24), static_cast<std::uint32_t>(CHIME_RATE));
  // Sample 1000 read back as little-endian 16 bits must match the source sample.
  EXPECT_EQ(static_cast<std::int16_t>(file[44 + 2 * 1000] | file[45 + 2 * 1000] << 8), samples[1000]);
}

} // namespace
