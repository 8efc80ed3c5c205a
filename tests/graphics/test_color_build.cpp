// The inverse colour map of color_build_table: small palettes worked by
// hand, the exclusion rules, ties, and a brute-force nearest-entry search
// beside it on random palettes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "support_color.h"

namespace {

// An entry's distance to a cell as the incremental flood accumulates it: its
// starting distance at its own cell (dr^2/9 + dg^2/36 + db^2, unsigned
// divisions) plus the change of the squared 8-bit distance to the cell
// centres, written out directly.
std::int64_t flood_distance(const std::uint8_t* rgb, int cell) {
  const int cells[3] = {cell >> 10, (cell >> 5) & 31, cell & 31};
  std::int64_t total = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const int component = rgb[axis];
    const int own = component - (8 * (component >> 3) + 4);
    const int here = 8 * cells[axis] + 4 - component;
    total += static_cast<std::int64_t>(here) * here - static_cast<std::int64_t>(own) * own;
  }
  const int dr = rgb[0] - (8 * (rgb[0] >> 3) + 4), dg = rgb[1] - (8 * (rgb[1] >> 3) + 4),
            db = rgb[2] - (8 * (rgb[2] >> 3) + 4);
  return total + (dr * dr) / 9 + (dg * dg) / 36 + db * db;
}

// Brute force over every usable entry, ties to the lower index.
int nearest_by_flood_distance(const std::vector<std::uint8_t>& palette8, const std::uint8_t* exclude,
                              int cell) {
  int best = 0;
  std::int64_t best_distance = -1;
  for (int i = 0; i < 256; ++i) {
    if (exclude != nullptr && exclude[i] != 0)
      continue;
    const std::int64_t d = flood_distance(&palette8[3 * i], cell);
    if (best_distance < 0 || d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

// Plain nearest colour: squared distance from the cell centre.
int nearest_euclidean(const std::vector<std::uint8_t>& palette8, int cell) {
  const int centre[3] = {8 * (cell >> 10) + 4, 8 * ((cell >> 5) & 31) + 4, 8 * (cell & 31) + 4};
  int best = 0, best_distance = 1 << 30;
  for (int i = 0; i < 256; ++i) {
    int d = 0;
    for (int axis = 0; axis < 3; ++axis)
      d += (palette8[3 * i + axis] - centre[axis]) * (palette8[3 * i + axis] - centre[axis]);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

struct Palette {
  std::vector<std::uint8_t> rgb = std::vector<std::uint8_t>(768, 0);
  std::array<std::uint8_t, 256> exclude{};
  Palette() { exclude.fill(1); }
  void set(int index, int r, int g, int b) {
    rgb[3 * index] = static_cast<std::uint8_t>(r);
    rgb[3 * index + 1] = static_cast<std::uint8_t>(g);
    rgb[3 * index + 2] = static_cast<std::uint8_t>(b);
    exclude[index] = 0;
  }
};

int cell_of(int r5, int g5, int b5) {
  return r5 * 1024 + g5 * 32 + b5;
}

TEST(ColorBuild, BlackAndWhiteSplitWhereWorkedByHand) {
  // Entry 3 black (0,0,0): own cell 0, offsets -4, start 16/9 + 16/36 + 16 = 17;
  // to cell (a,a,a) its distance is 3(8a+4)^2 - 48 + 17.
  // Entry 7 white (255,255,255): own cell 31, offsets 3, start 1 + 0 + 9 = 10;
  // to (a,a,a) 3(251-8a)^2 - 27 + 10.
  // a = 15: 46097 against 51466, black; a = 16: 52241 against 45370, white.
  // Cell (15,15,16): black 2*124^2 + 132^2 - 31 = 48145, white 2*131^2 + 123^2 - 17 = 49434: black.
  // Cell (15,16,16): black 124^2 + 2*132^2 - 31 = 50193, white 131^2 + 2*123^2 - 17 = 47402: white.
  Palette p;
  p.set(3, 0, 0, 0);
  p.set(7, 255, 255, 255);
  ASSERT_EQ(color_build_table(p.rgb.data(), p.exclude.data()), 0);
  EXPECT_EQ(color_table[cell_of(0, 0, 0)], 3);
  EXPECT_EQ(color_table[cell_of(15, 15, 15)], 3);
  EXPECT_EQ(color_table[cell_of(16, 16, 16)], 7);
  EXPECT_EQ(color_table[cell_of(15, 15, 16)], 3);
  EXPECT_EQ(color_table[cell_of(15, 16, 16)], 7);
  EXPECT_EQ(color_table[cell_of(31, 31, 31)], 7);
  // Cell (31,0,0): black 252^2 + 2*4^2 - 31 = 63505, white 3^2 + 2*251^2 - 17 = 125994.
  EXPECT_EQ(color_table[cell_of(31, 0, 0)], 3);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(color_valid[i], i == 3 || i == 7 ? 1 : 0) << i;
  EXPECT_EQ(color_palette[3 * 7], 63);
  EXPECT_EQ(color_palette[3 * 3], 0);
}

TEST(ColorBuild, EqualDistancesGoToTheLowerIndex) {
  // Both entries sit on cell centres (offsets 0, start 0) at red 4 and red 20:
  // every cell of red cell 1 (centre 12) is 64 from both.
  for (const bool swapped : {false, true}) {
    Palette p;
    p.set(swapped ? 9 : 2, 4, 4, 4);
    p.set(swapped ? 2 : 9, 20, 4, 4);
    ASSERT_EQ(color_build_table(p.rgb.data(), p.exclude.data()), 0);
    for (int g = 0; g < 32; ++g) {
      for (int b = 0; b < 32; ++b)
        EXPECT_EQ(color_table[cell_of(1, g, b)], 2) << g << "," << b;
    }
    EXPECT_EQ(color_table[cell_of(0, 5, 5)], swapped ? 9 : 2);
    EXPECT_EQ(color_table[cell_of(2, 5, 5)], swapped ? 2 : 9);
  }
  // The same colour twice: the lower index takes every cell.
  Palette twice;
  twice.set(40, 100, 50, 200);
  twice.set(41, 100, 50, 200);
  ASSERT_EQ(color_build_table(twice.rgb.data(), twice.exclude.data()), 0);
  for (std::size_t cell = 0; cell < COLOR_TABLE_CELLS; ++cell)
    ASSERT_EQ(color_table[cell], 40) << cell;
}

TEST(ColorBuild, EveryEntryExcludedLeavesPaletteAndAnEmptyTable) {
  std::mt19937 random(5);
  const auto before = random_palette8(random);
  ASSERT_EQ(color_build_table(before.data(), nullptr), 0);
  const std::vector<std::uint8_t> palette6(color_palette, color_palette + 768);
  const auto other = random_palette8(random);
  std::array<std::uint8_t, 256> all{};
  all.fill(0xFF);
  ASSERT_EQ(color_build_table(other.data(), all.data()), 0);
  EXPECT_EQ(std::vector<std::uint8_t>(color_palette, color_palette + 768), palette6);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(color_valid[i], 0);
  for (std::size_t cell = 0; cell < COLOR_TABLE_CELLS; ++cell)
    ASSERT_EQ(color_table[cell], 0);
  for (int u = 0; u < 256; ++u)
    EXPECT_EQ(intensity_table[u][200], 0); // unusable rows are 0
}

TEST(ColorBuild, ExcludedEntriesKeepTheirPaletteAndAreNeverChosen) {
  std::mt19937 random(11);
  const auto first = random_palette8(random);
  ASSERT_EQ(color_build_table(first.data(), nullptr), 0);
  const std::vector<std::uint8_t> kept(color_palette, color_palette + 768);
  const auto second = random_palette8(random);
  std::array<std::uint8_t, 256> exclude{};
  for (int i = 0; i < 256; i += 3)
    exclude[i] = 1;
  ASSERT_EQ(color_build_table(second.data(), exclude.data()), 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(color_valid[i], exclude[i] ? 0 : 1);
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(color_palette[3 * i + c], exclude[i] ? kept[3 * i + c] : second[3 * i + c] >> 2) << i;
    }
  }
  for (std::size_t cell = 0; cell < COLOR_TABLE_CELLS; ++cell)
    ASSERT_EQ(exclude[color_table[cell]], 0) << cell;
}

TEST(ColorBuild, NoWorkBufferReturnsOneAndChangesNothing) {
  color_use_counting_memory();
  std::mt19937 random(3);
  const auto palette = random_palette8(random);
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  const std::vector<std::uint8_t> table(color_table, color_table + COLOR_TABLE_CELLS);
  const std::vector<std::uint8_t> palette6(color_palette, color_palette + 768);
  color_counting_memory().fail_next = 1;
  const auto other = random_palette8(random);
  EXPECT_EQ(color_build_table(other.data(), nullptr), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(color_table, color_table + COLOR_TABLE_CELLS), table);
  EXPECT_EQ(std::vector<std::uint8_t>(color_palette, color_palette + 768), palette6);
  EXPECT_EQ(color_counting_memory().live, 0);
  color_set_memory(ColorMemory{});
}

TEST(ColorBuild, AgreesWithBruteForceOnRandomPalettes) {
  // The flood stops a line once it has won cells and meets one it does not
  // win. An entry's winning region is convex, but the cells it covers on a
  // 32-cell grid need not be: a line through the region can miss every cell
  // centre, and the flood then stops before the cells that lie beyond. Those
  // few cells keep an earlier entry.
  std::mt19937 random(1234);
  long agree = 0, agree_euclid = 0, total = 0;
  for (int round = 0; round < 8; ++round) {
    auto palette = random_palette8(random);
    std::array<std::uint8_t, 256> exclude{};
    if (round % 2 == 1) {
      for (int i = 0; i < 256; i += 7)
        exclude[i] = 1;
    }
    ASSERT_EQ(color_build_table(palette.data(), exclude.data()), 0);
    for (int cell = 0; cell < static_cast<int>(COLOR_TABLE_CELLS); ++cell) {
      const int expected = nearest_by_flood_distance(palette, exclude.data(), cell);
      const int got = color_table[cell];
      ++total;
      if (got == expected) {
        ++agree;
      } else {
        // A disagreement never picks a nearer entry than the search, nor an
        // excluded one.
        ASSERT_EQ(exclude[got], 0);
        ASSERT_GE(flood_distance(&palette[3 * got], cell), flood_distance(&palette[3 * expected], cell));
      }
      if (round % 2 == 0 && got == nearest_euclidean(palette, cell))
        ++agree_euclid;
    }
  }
  const double share = static_cast<double>(agree) / static_cast<double>(total);
  std::printf("color_build_table agrees with the brute-force search on %ld of %ld cells (%.5f%%); "
              "with the plain nearest colour on %.3f%% of the cells of the unexcluded rounds\n",
              agree, total, 100.0 * share, 100.0 * agree_euclid / (total / 2.0));
  EXPECT_GE(share, 0.999);
}

} // namespace
