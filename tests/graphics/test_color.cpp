// Loading "color.pal" and the derived tables, against reference
// computations written from the tables' definitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/blit.h"
#include "support_color.h"

namespace {

// Darken toward black by i/128, lighten toward white by i/128, as fractions.
Rgb5 darkened(Rgb5 c, int i) {
  // Each component is scaled by i/128 with integer division, which truncates; for example, r 31 at
  // i 64 gives 31*64/128 = 15.
  return {c.r * i / 128, c.g * i / 128, c.b * i / 128};
}
Rgb5 lightened(Rgb5 c, int i) {
  // Each component moves toward 31 by the fraction i/128 of its distance; for example, r 10 at i
  // 64 gives 10 + 21*64/128 = 20.
  return {c.r + (31 - c.r) * i / 128, c.g + (31 - c.g) * i / 128, c.b + (31 - c.b) * i / 128};
}

// Levels 0..127 darken by level/128, and 128..255 lighten by (level-128)/128. So level 128 gives
// the colour's own table entry, level 0 gives the entry for black, and an unusable index gives 0
// at every level.
int reference_intensity(int u, int level) {
  if (color_valid[u] == 0)
    return 0;
  return table_of(level < 128 ? darkened(rgb5_of(u), level) : lightened(rgb5_of(u), level - 128));
}

// An unusable operand yields the other operand when that one is usable, and otherwise yields a.
int reference_add(int a, int b) {
  if (color_valid[a] == 0)
    return color_valid[b] != 0 ? b : a;
  if (color_valid[b] == 0)
    return a;
  const Rgb5 x = rgb5_of(a), y = rgb5_of(b);
  const Rgb5 sum{x.r + y.r, x.g + y.g, x.b + y.b};
  // Each 5-bit component is at most 31, so a sum is at most 62 and excess is at most 31. For
  // example, the sum (40, 20, 10) gives excess 9, is lowered to (31, 11, 1), and is then lightened
  // at level 137.
  const int excess = std::max({sum.r, sum.g, sum.b}) - 31;
  if (excess <= 0)
    return table_of(sum);
  // Bring the largest sum down to 31, take that colour's entry, then lighten
  // the entry by excess/128.
  const int w =
      table_of({std::max(sum.r - excess, 0), std::max(sum.g - excess, 0), std::max(sum.b - excess, 0)});
  // Level 128 + excess stays within 129..159, so the lightening branch of reference_intensity is
  // always taken here.
  return reference_intensity(w, 128 + excess);
}

int reference_mul(int a, int b) {
  if (color_valid[a] == 0)
    return color_valid[b] != 0 ? b : a;
  if (color_valid[b] == 0)
    return a;
  const Rgb5 x = rgb5_of(a), y = rgb5_of(b);
  // The product is divided by 32, not 31, so full components do not stay full: 31*31/32 = 30, and
  // 16*16/32 = 8.
  return table_of({x.r * y.r / 32, x.g * y.g / 32, x.b * y.b / 32});
}

// Every row and level of the intensity table is compared, then all 65536 pairs of both mix tables.
// A failed ASSERT returns only from this helper, so the calling test goes on.
void expect_derived_tables_match_references() {
  for (int u = 0; u < 256; ++u) {
    for (int level = 0; level < 256; ++level) {
      ASSERT_EQ(intensity_table[u][level], reference_intensity(u, level)) << u << " level " << level;
    }
  }
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; ++b) {
      ASSERT_EQ(mix_add_table[a][b], reference_add(a, b)) << a << "+" << b;
      ASSERT_EQ(mix_mul_table[a][b], reference_mul(a, b)) << a << "*" << b;
    }
  }
}

// Each test gets its own TempDir. The test runs with host files and counting memory, and
// afterwards the module is stopped and a default ColorMemory is put back.
class ColorFile : public ::testing::Test {
protected:
  void SetUp() override {
    color_use_host_files();
    color_use_counting_memory();
  }
  void TearDown() override {
    color_stop();
    color_set_memory(ColorMemory{});
  }
  TempDir dir;
};

// A palette with entry 5 unusable (64, 0, 0), entries 250..255 white, and a
// colour table whose every cell holds its nearest usable entry by a plain
// search (any table would do; this one makes the mixes meaningful).
std::vector<std::uint8_t> short_file(std::mt19937& random) {
  // The first 768 bytes hold three components per entry. The colour table follows from offset 768,
  // one byte per 15-bit cell.
  std::vector<std::uint8_t> bytes(COLOR_FILE_SHORT_SIZE);
  std::uniform_int_distribution<int> component(0, 63);
  for (int i = 0; i < 768; ++i)
    bytes[i] = static_cast<std::uint8_t>(component(random));
  // Byte 15 is entry 5's red. Its value 64 lies outside the 0..63 the distribution draws, and the
  // test expects such an entry to load as unusable and black.
  bytes[15] = 64;
  bytes[16] = bytes[17] = 0;
  for (int i = 250; i < 256; ++i)
    bytes[3 * i] = bytes[3 * i + 1] = bytes[3 * i + 2] = 63;
  for (int cell = 0; cell < 32768; ++cell) {
    // Red is bits 10..14, green bits 5..9 and blue bits 0..4. For example, cell 0x1234 splits into
    // r 4, g 17, b 20.
    const int r = cell >> 10, g = (cell >> 5) & 31, b = cell & 31;
    int best = 0, best_distance = 1 << 30;
    for (int i = 0; i < 256; ++i) {
      if (i == 5)
        continue;
      // The 6-bit components are halved to the 5-bit cell scale. The strict < below keeps the
      // lowest index among equal distances.
      const int dr = bytes[3 * i] / 2 - r, dg = bytes[3 * i + 1] / 2 - g, db = bytes[3 * i + 2] / 2 - b;
      const int d = dr * dr + dg * dg + db * db;
      if (d < best_distance)
        best = i, best_distance = d;
    }
    bytes[768 + cell] = static_cast<std::uint8_t>(best);
  }
  return bytes;
}

TEST_F(ColorFile, UntaggedFileComputesTheThreeTables) {
  std::mt19937 random(7);
  const auto bytes = short_file(random);
  write_bytes(dir.file("color.pal"), bytes);
  ASSERT_EQ(color_load_table(dir.file("color.pal").c_str()), 1);
  // The table part of an untagged file is taken byte for byte.
  EXPECT_TRUE(std::equal(color_table, color_table + COLOR_TABLE_CELLS, bytes.begin() + 768));
  // The unusable entry is black with flag 0; the others keep their values.
  EXPECT_EQ(color_valid[5], 0);
  EXPECT_EQ(color_palette[15], 0);
  for (int i = 0; i < 768; ++i) {
    if (i / 3 != 5) {
      ASSERT_EQ(color_palette[i], bytes[i]) << i;
    }
  }
  // Row 5 follows reference_add's first rule: since entry 5 is unusable, each usable b comes back
  // unchanged.
  for (int b = 0; b < 256; ++b) {
    if (b != 5) {
      EXPECT_EQ(mix_add_table[5][b], b);
    }
  }
  expect_derived_tables_match_references();
  // White plus white is white: sum 62, clamped to 31 and lightened by 31/128.
  const int white = color_rgb_to_index(0x7FFF);
  EXPECT_EQ(mix_add_table[white][white], white);
  EXPECT_EQ(color_palette[3 * white], 63);
}

TEST_F(ColorFile, TaggedFileSuppliesTheTables) {
  std::mt19937 random(8);
  auto bytes = short_file(random);
  // After the tag come three 65536-byte blocks: intensity, then add, then multiply, as the
  // comparisons below read them.
  bytes.insert(bytes.end(), COLOR_FILE_TAG, COLOR_FILE_TAG + 4);
  std::uniform_int_distribution<int> any(0, 255);
  for (int i = 0; i < 3 * 65536; ++i)
    bytes.push_back(static_cast<std::uint8_t>(any(random)));
  ASSERT_EQ(bytes.size(), COLOR_FILE_FULL_SIZE);
  write_bytes(dir.file("color.pal"), bytes);
  ASSERT_EQ(color_load_table(dir.file("color.pal").c_str()), 1);
  const auto* tables = bytes.data() + COLOR_FILE_SHORT_SIZE + 4;
  EXPECT_TRUE(std::equal(&intensity_table[0][0], &intensity_table[0][0] + 65536, tables));
  EXPECT_TRUE(std::equal(&mix_add_table[0][0], &mix_add_table[0][0] + 65536, tables + 65536));
  EXPECT_TRUE(std::equal(&mix_mul_table[0][0], &mix_mul_table[0][0] + 65536, tables + 2 * 65536));
}

// Building from the palette the tables were last built from changes
// nothing; after "color.pal" has been loaded in between it builds again.
TEST_F(ColorFile, APaletteBuiltAgainAfterALoadReplacesTheLoadedTables) {
  std::mt19937 random(10);
  const auto palette = random_palette8(random);
  // color_build_table reports success with 0, while color_load_table reports it with 1.
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  const std::vector<std::uint8_t> built(color_table, color_table + COLOR_TABLE_CELLS);
  // Building a second time from the same palette must leave the table exactly as the first build
  // left it.
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  EXPECT_TRUE(std::equal(built.begin(), built.end(), color_table));

  // The load replaces the tables, so the next build from the same palette has to produce them
  // again rather than keep the loaded ones.
  write_bytes(dir.file("color.pal"), short_file(random));
  ASSERT_EQ(color_load_table(dir.file("color.pal").c_str()), 1);
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(color_palette[i], palette[i] >> 2) << i;
  EXPECT_TRUE(std::equal(built.begin(), built.end(), color_table));
  expect_derived_tables_match_references();
}

TEST_F(ColorFile, DamagedFilesAreRefusedAndChangeNothing) {
  std::mt19937 random(9);
  const auto good = short_file(random);
  write_bytes(dir.file("good.pal"), good);
  ASSERT_EQ(color_load_table(dir.file("good.pal").c_str()), 1);
  const std::vector<std::uint8_t> table(color_table, color_table + COLOR_TABLE_CELLS);
  const std::vector<std::uint8_t> palette(color_palette, color_palette + 768);

  auto tagged = good;
  tagged.insert(tagged.end(), COLOR_FILE_TAG, COLOR_FILE_TAG + 4);
  // Bytes after the tag are padded with 1 up to the full size.
  tagged.resize(COLOR_FILE_FULL_SIZE, 1);
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"palette only", std::vector<std::uint8_t>(good.begin(), good.begin() + 768)},
      {"one byte short", std::vector<std::uint8_t>(good.begin(), good.end() - 1)},
      {"tag without tables",
       std::vector<std::uint8_t>(tagged.begin(), tagged.begin() + COLOR_FILE_SHORT_SIZE + 4)},
      {"last table short", std::vector<std::uint8_t>(tagged.begin(), tagged.end() - 1)},
      {"bytes after the tables",
       [&] {
         auto longer = tagged;
         longer.push_back(0);
         return longer;
       }()},
      {"bytes after an untagged table",
       [&] {
         auto longer = good;
         longer.insert(longer.end(), 8, 0);
         return longer;
       }()},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> bytes = c.bytes;
    for (auto& value : bytes)
      value ^= 0x55; // differs from what is loaded
    // The XOR also scrambled the tag, so it is stamped back wherever the file reaches past it. The
    // untagged-with-extra-bytes case is left scrambled so that its trailing bytes never read as a
    // tag.
    if (bytes.size() >= COLOR_FILE_SHORT_SIZE + 4 && std::string(c.what) != "bytes after an untagged table") {
      std::copy(COLOR_FILE_TAG, COLOR_FILE_TAG + 4, bytes.begin() + COLOR_FILE_SHORT_SIZE);
    }
    write_bytes(dir.file("bad.pal"), bytes);
    // Each refused load must return 0 and leave both the table and the palette as the good load
    // set them.
    EXPECT_EQ(color_load_table(dir.file("bad.pal").c_str()), 0) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(color_table, color_table + COLOR_TABLE_CELLS), table) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(color_palette, color_palette + 768), palette) << c.what;
  }
  EXPECT_EQ(color_load_table(dir.file("missing.pal").c_str()), 0);
  // No counted allocation remains live after the refused and missing loads.
  EXPECT_EQ(color_counting_memory().live, 0);
}

TEST_F(ColorFile, StartLoadsColorPalOnceAndSendsItsPalette) {
  std::mt19937 random(10);
  write_bytes(dir.file("color.pal"), short_file(random));
  const auto previous = std::filesystem::current_path();
  // color_start reads "color.pal" from the current directory, so the directory is switched around
  // each call.
  std::filesystem::current_path(dir.path);
  EXPECT_EQ(color_start(), 1);
  std::filesystem::remove(dir.file("color.pal"));
  // color_start still returns 1 even though the file is gone.
  EXPECT_EQ(color_start(), 1); // already started: nothing is read
  std::filesystem::current_path(previous);
  EXPECT_TRUE(std::equal(color_palette, color_palette + 768, palette_get_current()));
  // With gamma left at 1.0, the 64-entry brightness map is the identity.
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(palette_brightness_map()[i], i);
  color_stop();
  std::filesystem::current_path(dir.path);
  // After color_stop, color_start reads the file again and fails because it was removed.
  EXPECT_EQ(color_start(), 0); // no file any more
  std::filesystem::current_path(previous);
}

TEST_F(ColorFile, BrightnessMapFollowsTheGamma) {
  palette_set_gamma(0.5);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(palette_brightness_map()[i], static_cast<int>(std::sqrt(i)));
  palette_set_gamma(2.0);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(palette_brightness_map()[i], std::min(i * i, 63));
  // Gamma is put back to 1.0, so later tests see the identity map.
  palette_set_gamma(1.0);
}

class DerivedTables : public ::testing::TestWithParam<int> {};

TEST_P(DerivedTables, MatchReferencesForRandomPalettes) {
  std::mt19937 random(static_cast<unsigned>(GetParam()));
  const auto palette = random_palette8(random);
  std::array<std::uint8_t, 256> exclude{};
  // Every (5 + seed)th entry from 0 is excluded; for seed 1 these are 0, 6, 12, and so on.
  for (int i = 0; i < 256; i += 5 + GetParam())
    exclude[i] = 1;
  ASSERT_EQ(color_build_table(palette.data(), exclude.data()), 0);
  expect_derived_tables_match_references();
}
INSTANTIATE_TEST_SUITE_P(Seeds, DerivedTables, ::testing::Values(1, 2, 3));

// The table has 16 rows of 256. Row 0 is the identity, rows 1..7 blend toward colour u, and rows
// 8..15 are constant rows holding u lightened.
TEST(BlendTables, RowsFollowTheirDefinition) {
  color_use_counting_memory();
  std::mt19937 random(21);
  const auto palette = random_palette8(random);
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  const int u = 77;
  const std::uint8_t* table = blend_table_get(u);
  ASSERT_NE(table, nullptr);
  const Rgb5 target = rgb5_of(u);
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(table[i], i);
    const Rgb5 c = rgb5_of(i);
    for (int k = 1; k <= 7; ++k) {
      // Weighted average of the two colours, k sevenths toward the target.
      const Rgb5 moved{(c.r * (7 - k) + target.r * k) / 7, (c.g * (7 - k) + target.g * k) / 7,
                       (c.b * (7 - k) + target.b * k) / 7};
      ASSERT_EQ(table[256 * k + i], table_of(moved)) << "row " << k << " colour " << i;
    }
  }
  // Lightening steps: level (j * 65536 / 7 + 65535) >> 9.
  const int levels[8] = {127, 146, 164, 182, 201, 219, 237, 255};
  // For example, j 1 gives 65536/7 = 9362, and (9362 + 65535) >> 9 = 146.
  for (int j = 0; j < 8; ++j) {
    for (int i = 0; i < 256; ++i)
      ASSERT_EQ(table[256 * (8 + j) + i], reference_intensity(u, levels[j])) << j;
  }

  // A new palette rebuilds the table in place.
  const auto other = random_palette8(random);
  ASSERT_EQ(color_build_table(other.data(), nullptr), 0);
  // The pointer taken before the rebuild is still read: row 15 is u at level 255, and row 7 maps
  // every colour to u's own entry.
  EXPECT_EQ(table[256 * 15], reference_intensity(u, 255));
  EXPECT_EQ(table[256 * 7 + 3], table_of(rgb5_of(u)));
  blend_table_release(u);
  color_stop();
  // This TEST has no fixture, so it stops the module and resets the memory itself.
  color_set_memory(ColorMemory{});
}

TEST(BlendTables, ReferenceCountsKeepTheModulesOwnUntilStop) {
  color_use_counting_memory();
  auto& memory = color_counting_memory();
  const int before = memory.live;
  const std::uint8_t* first = blend_table_get(12);
  const std::uint8_t* second = blend_table_get(12);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, second);
  // Two callers plus one more reference give a count of 3. The module drops that extra reference
  // at color_stop.
  EXPECT_EQ(blend_table_references(12), 3);
  blend_table_release(12);
  blend_table_release(12);
  EXPECT_EQ(blend_table_references(12), 1);
  EXPECT_EQ(memory.live, before + 1);
  // A holder keeps its table past color_stop.
  blend_table_get(13);
  color_stop();
  EXPECT_EQ(blend_table_references(12), 0);
  EXPECT_EQ(blend_table_references(13), 1);
  // Table 12 was freed at color_stop, while table 13 stays allocated for its holder.
  EXPECT_EQ(memory.live, before + 1);
  blend_table_release(13);
  EXPECT_EQ(memory.live, before);
  // The next allocation fails, so blend_table_get returns null and records no reference.
  memory.fail_next = 1;
  EXPECT_EQ(blend_table_get(14), nullptr);
  EXPECT_EQ(blend_table_references(14), 0);
  color_set_memory(ColorMemory{});
}

TEST(Intensity, LookupTakesTheLevelAsAFractionAndStaysInTheTable) {
  std::mt19937 random(4);
  const auto palette = random_palette8(random);
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  const struct {
    int level, row;
  } cases[] = {{0, 0},        {511, 0},      {512, 1},       {65536, 128},
               {131071, 255}, {131072, 255}, {1 << 30, 255}, {-5, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(intensity_lookup(c.level, 200), intensity_table[200][c.row]) << c.level;
  EXPECT_EQ(color_is_valid(-1), 0);
  EXPECT_EQ(color_is_valid(256), 0);
  // Bits above the low 15 are ignored when the cell is looked up.
  EXPECT_EQ(color_rgb_to_index(0x18000 | 0x1234), color_table[0x1234]);
}

TEST(Intensity, ThePlatformBrightensThroughTheBuiltTable) {
  std::mt19937 random(6);
  const auto palette = random_palette8(random);
  ASSERT_EQ(color_build_table(palette.data(), nullptr), 0);
  std::array<std::uint8_t, 256> pixels{};
  for (int i = 0; i < 256; ++i)
    pixels[i] = static_cast<std::uint8_t>(i);
  // With argument 16, every pixel must come out as its intensity entry at level 147, which is
  // lightening by 19/128.
  blit_brighten(pixels.data(), 16, 16, 16);
  for (int i = 0; i < 256; ++i)
    EXPECT_EQ(pixels[i], reference_intensity(i, 147)) << i;
}

} // namespace
