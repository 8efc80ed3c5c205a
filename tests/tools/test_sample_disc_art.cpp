// The sample disc's installer art, as the build put it into install.dat:
// every picture, the palette and the fonts load through the program's own
// loaders, share one palette, and have the sizes the settings and the
// screens need.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "common/temp_prefix.h"
#include "foundation/archive.h"
#include "foundation/config.h"
#include "foundation/track_memory.h"
#include "graphics/bitmap_font.h"
#include "graphics/color.h"
#include "graphics/fontmgr.h"
#include "graphics/mousemgr.h"
#include "graphics/pcx.h"
#include "graphics/text.h"

namespace {

// A decoded picture; the palette starts at 768 zero bytes so the loader has room for 256 RGB
// entries.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0);
};

class SampleDiscArt : public ::testing::Test {
protected:
  // Maps drive D to the built disc directory, opens its install.dat archive and reads setup.ini;
  // each test then finds its files by the names in those settings.
  void SetUp() override {
    machine.map_drive('d', DISC_BUILD_DIR "/disc");
    ASSERT_EQ(arc_open("D:\\install.dat", "", nullptr), 0);
    ASSERT_EQ(cfg_init(settings, 24), 1);
    ASSERT_EQ(cfg_read_file(settings, "setup.ini", 1), 1);
  }
  void TearDown() override {
    cfg_free(settings);
    arc_close_all();
  }

  // Yields an empty string when the section or key is missing, so callers can test for absence
  // with empty().
  std::string text(const char* section, const char* key) const {
    const char* value = nullptr;
    return cfg_get_text(settings, section, key, value) == 1 ? std::string(value) : std::string();
  }
  // A missing or non-numeric value becomes 0 through atoi.
  int number(const char* section, const char* key) const { return std::atoi(text(section, key).c_str()); }
  // Uses EXPECT rather than ASSERT because gtest allows ASSERT only in functions returning void; a
  // failed load gives a picture with empty pixels.
  Picture load(const std::string& name) const {
    Picture p;
    std::uint8_t* pixels = pcx_load(name.c_str(), &p.width, &p.height, p.palette.data());
    EXPECT_NE(pixels, nullptr) << name;
    if (pixels != nullptr) {
      p.pixels.assign(pixels, pixels + static_cast<std::size_t>(p.width) * p.height);
      track_free(pixels, "test", __LINE__);
    }
    return p;
  }

  test_support::TempPrefix machine;
  Config settings{};
};

// Each named picture's palette, cut to 6 bits, must equal the screen palette from color.pal, and
// every index a picture uses must be marked usable in color_valid.
TEST_F(SampleDiscArt, EveryPictureSharesThePaletteOfColorPal) {
  ASSERT_EQ(color_load_table("color.pal"), 1);
  const std::vector<std::uint8_t> screen(color_palette, color_palette + 768);
  const std::vector<std::pair<const char*, const char*>> keys = {
      {"Install", "Background"},       {"Installing", "Background"},   {"AllDone", "Background"},
      {"Installing", "ProgressEmpty"}, {"Installing", "ProgressFull"}, {"Startup", "Mouse"}};
  for (const auto& [section, key] : keys) {
    const std::string name = text(section, key);
    ASSERT_FALSE(name.empty()) << section << " " << key;
    const Picture p = load(name);
    ASSERT_FALSE(p.pixels.empty()) << name;
    // The pictures carry 8-bit components; the screen palette 6-bit ones.
    for (int i = 0; i < 768; ++i)
      ASSERT_EQ(p.palette[i] >> 2, screen[i]) << name << " component " << i;
    // color_valid is indexed by the palette entry, and 1 marks an entry the pictures may use.
    for (const std::uint8_t index : p.pixels)
      ASSERT_EQ(color_valid[index], 1) << name << " uses unusable entry " << int{index};
  }
}

// Every background must fill the 640 by 480 screen with no index 0 pixels, and the two progress
// bar pictures must share one size, fit the screen width and differ.
TEST_F(SampleDiscArt, PicturesHaveTheSizesTheScreensNeed) {
  for (const char* section : {"Install", "Installing", "AllDone"}) {
    const Picture p = load(text(section, "Background"));
    EXPECT_EQ(p.width, 640) << section;
    EXPECT_EQ(p.height, 480) << section;
    // Index 0 is left undrawn by the window system; a background uses none.
    std::size_t zeros = 0;
    for (const std::uint8_t index : p.pixels)
      zeros += index == 0 ? 1 : 0;
    EXPECT_EQ(zeros, 0u) << section;
  }
  const Picture empty = load(text("Installing", "ProgressEmpty"));
  const Picture full = load(text("Installing", "ProgressFull"));
  EXPECT_EQ(empty.width, full.width);
  EXPECT_EQ(empty.height, full.height);
  EXPECT_GT(empty.width, 0);
  EXPECT_LE(empty.width, 640);
  EXPECT_NE(empty.pixels, full.pixels);
}

// The pointer picture's top-left pixel must be opaque, at least a quarter but not all of its
// pixels must be opaque, and the loader must take it over unchanged with hot spot (0, 0) and index
// 0 as transparent.
TEST_F(SampleDiscArt, PointerHotSpotIsTheArrowsTip) {
  const Picture p = load(text("Startup", "Mouse"));
  ASSERT_FALSE(p.pixels.empty());
  // The hot spot the loader will take: the first non-zero pixel.
  std::size_t first = 0;
  // Skips leading transparent pixels in reading order, so first == 0 means pixel (0, 0) is opaque.
  while (first < p.pixels.size() && p.pixels[first] == 0)
    ++first;
  EXPECT_EQ(first, 0u) << "the tip is the top-left pixel";
  std::size_t opaque = 0;
  for (const std::uint8_t index : p.pixels)
    opaque += index != 0 ? 1 : 0;
  EXPECT_GT(opaque, p.pixels.size() / 4);
  EXPECT_LT(opaque, p.pixels.size());

  // Loads the pointer named in the settings; it is unloaded at the end of this test.
  pointer_image_load(&settings);
  const PointerShape s = pointer_shape();
  EXPECT_EQ(s.width, p.width);
  EXPECT_EQ(s.height, p.height);
  EXPECT_EQ(s.hot_x, 0);
  EXPECT_EQ(s.hot_y, 0);
  EXPECT_EQ(s.transparent, 0);
  ASSERT_NE(s.image, nullptr);
  EXPECT_EQ(std::vector<std::uint8_t>(s.image, s.image + p.pixels.size()), p.pixels);
  pointer_image_unload();
}

// The palette serves the installer's own colours: white, the yellow of
// highlighted text and black have near matches.
TEST_F(SampleDiscArt, PaletteHoldsTheTextColours) {
  // Looks up 5-bit RGB colours through the 15-bit colour table and requires that the chosen entry
  // lies within 4 of each component doubled to 6 bits; the fourth colour is grey, at 52 in 6 bits.
  ASSERT_EQ(color_load_table("color.pal"), 1);
  struct Want {
    int r5, g5, b5;
  };
  for (const Want w : {Want{31, 31, 31}, Want{31, 31, 11}, Want{0, 0, 0}, Want{26, 26, 26}}) {
    // The index packs red, green and blue into 5 bits each: yellow (31, 31, 11) gives 31744 + 992
    // + 11 = 32747.
    const int index = color_table[(w.r5 << 10) | (w.g5 << 5) | w.b5];
    const std::uint8_t* entry = &color_palette[3 * index];
    // 6-bit components against the 5-bit colour doubled.
    EXPECT_LE(std::abs(entry[0] - 2 * w.r5), 4) << w.r5 << "," << w.g5 << "," << w.b5;
    EXPECT_LE(std::abs(entry[1] - 2 * w.g5), 4) << w.r5 << "," << w.g5 << "," << w.b5;
    EXPECT_LE(std::abs(entry[2] - 2 * w.b5), 4) << w.r5 << "," << w.g5 << "," << w.b5;
  }
}

// Starts font handling and the antialiased manager, checks the disc's three bitmap and three
// antialiased fonts, then checks that the install panel, built from the fonts' line heights, fits
// the screen.
TEST_F(SampleDiscArt, FontsLoadAndTheInstallPanelFitsTheScreen) {
  ASSERT_EQ(font_start(), 0);
  ASSERT_EQ(aa_font_init(), 0);
  ASSERT_EQ(font_register_manager(&aa_font_manager()), 0);
  // A count above 'z' means each bitmap font has a glyph slot for every character up to lowercase
  // z.
  for (int n = 0; n < 3; ++n)
    EXPECT_GT(bitmap_font(n).count, 'z') << "font" << n << ".fon";
  EXPECT_EQ(aa_font_loaded_count(), 3);

  const int body = number("Startup", "Font");
  const int title = number("Install", "TitleFont");
  font_select(body);
  ASSERT_EQ(font_current(), body);
  const int line = font_line_height();
  EXPECT_GT(font_text_width("Choose a drive:"), 0);
  font_select(title);
  ASSERT_EQ(font_current(), title);
  const int title_line = font_line_height();
  EXPECT_GT(font_text_width("Duskfen"), 0);
  EXPECT_GT(title_line, line);

  // The panel's height from the line heights and the number of type rows.
  const int rows = number("Install", "InstallTypesDisplay");
  // For example, a title line of 20, a body line of 14 and 3 type rows give y1 = 55, y2 = 77, y3 =
  // 150, y4 = 172, y5 = 245 and y6 = 267, so the height is 343, within the allowed 420.
  const int y1 = 10 + title_line + 25, y2 = y1 + line + 8, y3 = y2 + rows * line + 31;
  const int y4 = y3 + line + 8, y5 = y4 + 3 * line + 31, y6 = y5 + line + 8;
  const int height = y6 + line + 31 + (line + 7) + 10;
  EXPECT_LE(height, 480 - 2 * 30) << "room above and below the panel for the background";

  // Shuts the fonts down in reverse order of start-up and clears the registered managers.
  aa_font_exit();
  font_stop();
  font_reset_managers();
}

} // namespace
