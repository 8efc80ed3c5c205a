// The painter: ramps, coverage masks, the canvas and FreeType lettering,
// each checked against the formula it stands for, computed here on its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/painting/canvas.h"
#include "tools/painting/lettering.h"

namespace {

// Each channel is compared separately within 1e-6.
void expect_rgb(Rgb got, Rgb want) {
  EXPECT_NEAR(got.r, want.r, 1e-6f);
  EXPECT_NEAR(got.g, want.g, 1e-6f);
  EXPECT_NEAR(got.b, want.b, 1e-6f);
}

const Rgb RED{1, 0, 0};
const Rgb GREEN{0, 1, 0};
const Rgb BLUE{0, 0, 1};

TEST(Ramp, HoldsTheEndsAndMovesBetweenStopsLinearlyOrEased) {
  const std::vector<Stop> stops = {{0.2f, RED}, {0.6f, GREEN}, {1.0f, BLUE}};
  struct Case {
    float at;
    Easing easing;
    Rgb want;
  };
  // This is the smoothstep curve the smooth easing is expected to follow between two stops.
  const auto smooth = [](float t) { return t * t * (3 - 2 * t); };
  // At 0.3 the position is 0.1/0.4 = 0.25 of the way from the first stop to the second, giving
  // linear 0.75 red and 0.25 green. At 0.9 it is 0.75 of the way from green to blue. Positions
  // before the first stop or after the last hold that end's colour.
  const Case cases[] = {
      {-1.0f, Easing::linear, RED},
      {0.2f, Easing::smooth, RED},
      {0.3f, Easing::linear, {0.75f, 0.25f, 0}},
      {0.3f, Easing::smooth, {1 - smooth(0.25f), smooth(0.25f), 0}},
      {0.6f, Easing::linear, GREEN},
      {0.9f, Easing::linear, {0, 0.25f, 0.75f}},
      {0.9f, Easing::smooth, {0, 1 - smooth(0.75f), smooth(0.75f)}},
      {1.0f, Easing::smooth, BLUE},
      {7.0f, Easing::linear, BLUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    expect_rgb(ramp(stops, c.at, c.easing), c.want);
  }
  // A single stop gives its colour at every position. No stops at all give the default Rgb{}.
  expect_rgb(ramp({{0.5f, GREEN}}, 0.9f, Easing::linear), GREEN);
  expect_rgb(ramp({}, 0.5f, Easing::linear), Rgb{});
}

TEST(ColourConstants, HexAndBytesGiveTheSameFractions) {
  // The bytes 128, 255 and 1 are each divided by 255.
  const Rgb c = hex(0x80FF01);
  EXPECT_FLOAT_EQ(c.r, 128.0f / 255.0f);
  EXPECT_FLOAT_EQ(c.g, 1.0f);
  EXPECT_FLOAT_EQ(c.b, 1.0f / 255.0f);
  expect_rgb(rgb8(128, 255, 1), c);
}

// Coverage is expected as clamp(radius + 0.5 − distance) from each pixel centre. Pixel (4,4) has
// its centre exactly on (10.5, 20.5): distance 0, coverage clamp(3.5) = 1. Pixel (0,0) sits at
// distance hypot(4,4) ≈ 5.66, so its coverage is 0.
TEST(Masks, DistanceAndSilhouetteCoverageFollowTheirEdges) {
  // A circle of radius 3 at (10.5, 20.5), in a mask whose corner is (6, 16).
  const Mask circle =
      distance_mask(6, 16, 9, 9, [](float x, float y) { return distance_circle(x, y, 10.5f, 20.5f, 3.0f); });
  ASSERT_EQ(circle.width, 9);
  ASSERT_EQ(circle.height, 9);
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 9; ++x) {
      const float d =
          std::hypot(static_cast<float>(6 + x) + 0.5f - 10.5f, static_cast<float>(16 + y) + 0.5f - 20.5f);
      EXPECT_NEAR(circle.at(x, y), std::clamp(3.5f - d, 0.0f, 1.0f), 1e-6f) << x << "," << y;
    }
  }
  EXPECT_EQ(circle.at(4, 4), 1.0f);
  EXPECT_EQ(circle.at(0, 0), 0.0f);
  EXPECT_EQ(circle.at(-1, 4), 0.0f); // outside the mask

  // Below the line y = 2.25 + x / 4 over the columns from x = 8.
  const Mask below = below_mask(8, 4, 8, [](float x) { return 2.25f + x / 4.0f; });
  for (int x = 0; x < 4; ++x) {
    const float edge = 2.25f + (static_cast<float>(8 + x) + 0.5f) / 4.0f;
    for (int y = 0; y < 8; ++y)
      EXPECT_NEAR(below.at(x, y), std::clamp(static_cast<float>(y) + 1.0f - edge, 0.0f, 1.0f), 1e-6f);
  }
}

TEST(Masks, ShapesAreSampledWithinEachPixel) {
  // The half plane x < 1.5 covers the first column, half of the second.
  const Mask half = shape_mask(
      3, 2, [](float x, float) { return x < 1.5f; }, 4);
  for (int y = 0; y < 2; ++y) {
    EXPECT_FLOAT_EQ(half.at(0, y), 1.0f);
    EXPECT_FLOAT_EQ(half.at(1, y), 0.5f);
    EXPECT_FLOAT_EQ(half.at(2, y), 0.0f);
  }
}

TEST(Masks, BlurSpreadsCoverageWithoutLosingAnyAndGrowsBy3Radii) {
  Mask point{3, 2, std::vector<float>(6, 0.0f)};
  point.cover[1 * 3 + 1] = 1.0f;
  // A radius of 2 means boxes 5 wide, and the mask grows by 6 on every side. Without that growth
  // the blur would be clipped and the sum would drop below 1.
  const Mask soft = blurred(point, 2);
  ASSERT_EQ(soft.width, 3 + 12);
  ASSERT_EQ(soft.height, 2 + 12);
  // Three box passes of width 5 each way: the kernel along an axis is the
  // box convolved with itself three times.
  std::vector<float> box3(13, 0.0f);
  // Each entry counts the triples (a, b, c) in 0..4 that sum to its index, divided by 125.
  for (int a = 0; a < 5; ++a)
    for (int b = 0; b < 5; ++b)
      for (int c = 0; c < 5; ++c)
        box3[static_cast<std::size_t>(a + b + c)] += 1.0f / 125.0f;
  float total = 0;
  for (int y = 0; y < soft.height; ++y) {
    for (int x = 0; x < soft.width; ++x) {
      total += soft.at(x, y);
      // The point sits at (1 + 6, 1 + 6); the kernel's middle is index 6.
      const int kx = x - 7 + 6, ky = y - 7 + 6;
      const float want = kx >= 0 && kx < 13 && ky >= 0 && ky < 13
                             ? box3[static_cast<std::size_t>(kx)] * box3[static_cast<std::size_t>(ky)]
                             : 0.0f;
      EXPECT_NEAR(soft.at(x, y), want, 1e-5f) << x << "," << y;
    }
  }
  // Blurring must neither gain nor lose coverage.
  EXPECT_NEAR(total, 1.0f, 1e-4f);
}

TEST(Canvas, LayMixesByCoverageTimesStrengthAndLeavesTheRestAndTheOutside) {
  // A 4 by 3 canvas with this background colour and opacity 0 everywhere.
  Canvas canvas(4, 3, {0.2f, 0.4f, 0.6f}, 0.0f);
  const Mask mask{3, 2, {0.5f, 1.0f, 0.0f, 0.25f, 0.75f, 1.0f}};
  // Placed one left of the canvas: its first column falls off.
  canvas.lay(mask, -1, 1, Rgb{1, 1, 1}, 0.8f);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) {
      const float t = y >= 1 && x <= 1 ? std::min(1.0f, mask.at(x + 1, y - 1) * 0.8f) : 0.0f;
      SCOPED_TRACE(testing::Message() << x << "," << y);
      expect_rgb(canvas.at(x, y), {0.2f + 0.8f * t, 0.4f + 0.6f * t, 0.6f + 0.4f * t});
      EXPECT_NEAR(canvas.opacity(x, y), t, 1e-6f);
    }
  }
  // The colour function is asked at canvas positions.
  Canvas where(3, 1);
  where.lay(Mask{2, 1, {1.0f, 1.0f}}, 1, 0, [](int x, int y) {
    return Rgb{static_cast<float>(x) / 4, static_cast<float>(y), 0};
  });
  expect_rgb(where.at(0, 0), {0, 0, 0});
  expect_rgb(where.at(1, 0), {0.25f, 0, 0});
  expect_rgb(where.at(2, 0), {0.5f, 0, 0});
}

TEST(Canvas, GlowAddsLightUpToWhite) {
  Canvas canvas(2, 1, {0.5f, 0.1f, 0.0f});
  // Glow adds colour × coverage × strength, and each channel is capped at 1. Pixel 0: red 0.5 +
  // 0.8 caps at 1, green is 0.1 + 0.2. Pixel 1 at half coverage: 0.5 + 0.4, 0.1 + 0.1, 0 + 0.2.
  canvas.glow(Mask{2, 1, {1.0f, 0.5f}}, 0, 0, {0.8f, 0.2f, 0.4f}, 1.0f);
  expect_rgb(canvas.at(0, 0), {1.0f, 0.3f, 0.4f});
  expect_rgb(canvas.at(1, 0), {0.9f, 0.2f, 0.2f});
}

TEST(Canvas, BytesAreRoundedClampedAndOpacityIsAllOrNothing) {
  Canvas canvas(3, 1, {}, 1.0f);
  canvas.at(0, 0) = {0.5f, -0.3f, 1.7f};
  canvas.at(1, 0) = {1.0f / 255.0f * 10.49f, 1.0f / 255.0f * 10.51f, 0.0f};
  canvas.opacity(1, 0) = 0.49f;
  canvas.opacity(2, 0) = 0.5f;
  const std::vector<std::uint8_t> rgba = canvas.rgba();
  // 0.5 × 255 = 127.5 rounds to 128, −0.3 clamps to 0 and 1.7 clamps to 255. The values 10.49 and
  // 10.51 round to 10 and 11. Opacity 0.49 becomes alpha 0, while 0.5 already becomes 255.
  const std::vector<std::uint8_t> want = {128, 0, 255, 255, 10, 11, 0, 0, 0, 0, 0, 255};
  EXPECT_EQ(rgba, want);
  const std::vector<std::uint32_t> argb = canvas.argb();
  ASSERT_EQ(argb.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    // The expected value packs alpha into the top byte, then red, green and blue.
    const std::uint32_t packed = std::uint32_t{rgba[4 * i + 3]} << 24 | std::uint32_t{rgba[4 * i]} << 16 |
                                 std::uint32_t{rgba[4 * i + 1]} << 8 | rgba[4 * i + 2];
    EXPECT_EQ(argb[i], packed);
  }
}

TEST(Noise, RepeatsForAPositionAndSpreadsOverTheRange) {
  // Noise must be a pure function of its arguments, stay within [0, 1), average about one half,
  // and change for almost every position when the seed changes.
  EXPECT_EQ(hash_noise(3, 4, 7), hash_noise(3, 4, 7));
  float low = 1, high = 0, sum = 0;
  int distinct = 0;
  for (int i = 0; i < 4000; ++i) {
    const float n = hash_noise(i, i / 3, 99);
    ASSERT_GE(n, 0.0f);
    ASSERT_LT(n, 1.0f);
    low = std::min(low, n);
    high = std::max(high, n);
    sum += n;
    distinct += n != hash_noise(i, i / 3, 100) ? 1 : 0;
  }
  EXPECT_LT(low, 0.01f);
  EXPECT_GT(high, 0.99f);
  EXPECT_NEAR(sum / 4000.0f, 0.5f, 0.03f);
  EXPECT_GT(distinct, 3990);
}

const std::string SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The bounding box of the covered cells.
struct Inked {
  // These start values mean the first covered cell sets every edge. A mask with no ink keeps left
  // greater than right.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};
Inked inked(const Mask& mask) {
  Inked box;
  for (int y = 0; y < mask.height; ++y)
    for (int x = 0; x < mask.width; ++x)
      if (mask.at(x, y) > 0) {
        box.left = std::min(box.left, x);
        box.top = std::min(box.top, y);
        // Right and bottom are exclusive, one past the last covered cell.
        box.right = std::max(box.right, x + 1);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

TEST(Lettering, TheInkBoxIsTheLineBoxCutToTheCoveredCells) {
  if (!std::filesystem::exists(SANS))
    GTEST_SKIP() << "no DejaVu fonts";
  std::string error;
  Mask line, ink;
  // The same text is rendered twice: once with the whole line box and once cut to its ink.
  ASSERT_TRUE(letter_text(SANS, 20, "Fen", {.box = TextBox::line}, line, error)) << error;
  ASSERT_TRUE(letter_text(SANS, 20, "Fen", {.box = TextBox::ink}, ink, error)) << error;
  const Inked box = inked(line);
  ASSERT_LT(box.left, box.right);
  // The line reaches to the last inked column; its height is the font's
  // whole line, more than the capital's.
  EXPECT_EQ(box.right, line.width);
  EXPECT_GT(line.height, box.bottom - box.top);
  const Inked tight = inked(ink);
  EXPECT_EQ(tight.left, 0);
  EXPECT_EQ(tight.top, 0);
  EXPECT_EQ(tight.right, ink.width);
  EXPECT_EQ(tight.bottom, ink.height);
  // The ink mask must be exactly the line mask cropped to its covered cells, cell for cell.
  ASSERT_EQ(ink.width, box.right - box.left);
  ASSERT_EQ(ink.height, box.bottom - box.top);
  for (int y = 0; y < ink.height; ++y)
    for (int x = 0; x < ink.width; ++x)
      ASSERT_EQ(ink.at(x, y), line.at(box.left + x, box.top + y)) << x << "," << y;
}

TEST(Lettering, TrackingMovesEveryLaterLetterAlong) {
  if (!std::filesystem::exists(SANS))
    GTEST_SKIP() << "no DejaVu fonts";
  std::string error;
  Mask plain, spaced, first;
  ASSERT_TRUE(letter_text(SANS, 16, "II", {}, plain, error)) << error;
  // Tracking 5 inserts 5 pixels after each letter but the last, so two letters make the mask 5
  // wider.
  ASSERT_TRUE(letter_text(SANS, 16, "II", {.tracking = 5}, spaced, error)) << error;
  ASSERT_TRUE(letter_text(SANS, 16, "I", {}, first, error)) << error;
  EXPECT_EQ(spaced.width, plain.width + 5);
  ASSERT_EQ(spaced.height, plain.height);
  // The first letter stays; the second is the plain one five pixels on,
  // with nothing in the gap.
  const int split = first.width;
  for (int y = 0; y < plain.height; ++y) {
    for (int x = 0; x < spaced.width; ++x) {
      float want = 0;
      if (x < split)
        want = first.at(x, y);
      else if (x >= split + 5)
        want = plain.at(x - 5, y);
      ASSERT_EQ(spaced.at(x, y), want) << x << "," << y;
    }
  }
}

TEST(Lettering, AFileThatIsNoFontIsAnError) {
  const std::filesystem::path not_font = std::filesystem::temp_directory_path() / "painting-not-a-font.ttf";
  {
    std::FILE* f = std::fopen(not_font.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("plain text, not a font", f);
    std::fclose(f);
  }
  std::string error;
  Mask mask;
  EXPECT_FALSE(letter_text(not_font.string(), 12, "A", {}, mask, error));
  // The error message has to name the failing path.
  EXPECT_NE(error.find(not_font.string()), std::string::npos);
  std::filesystem::remove(not_font);
}

} // namespace
