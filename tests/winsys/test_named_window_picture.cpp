// named_win_show_picture: a PCX picture with its palette, shown full-window
// while the palette is dark, optionally keeping reserved palette entries.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "graphics/color.h"
#include "winsys/named_window.h"
#include "winsys/support_named.h"

using named_test::NamedSession;

namespace {

// 16 by 16 gives 256 pixels, one for each palette entry.
constexpr int W = 16;
constexpr int H = 16;

// A version-5 PCX file written the plainest way: every pixel as a run of
// one, the palette after the marker byte.
std::string pcx_file(const std::vector<std::uint8_t>& pixels, const std::array<std::uint8_t, 768>& palette) {
  // A 128-byte PCX header: manufacturer 10, version 5, RLE encoding 1, 8 bits per pixel, inclusive
  // maxima W-1 and H-1, one plane, W bytes per line, palette type 1.
  std::string file(128, '\0');
  auto put16 = [&](std::size_t at, int value) {
    file[at] = static_cast<char>(value & 0xFF);
    file[at + 1] = static_cast<char>((value >> 8) & 0xFF);
  };
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = 8;
  put16(8, W - 1);
  put16(10, H - 1);
  file[65] = 1;
  put16(66, W);
  put16(68, 1);
  for (std::uint8_t p : pixels) {
    // 0xC1 is a run byte (top two bits set) with a count of 1, followed by the pixel value.
    file.push_back(static_cast<char>(0xC1));
    file.push_back(static_cast<char>(p));
  }
  // Byte 12 marks the start of the 768-byte, 256-entry palette at the end of the file.
  file.push_back(12);
  file.append(reinterpret_cast<const char*>(palette.data()), palette.size());
  return file;
}

// Every entry a different colour even at 5 bits a component.
std::array<std::uint8_t, 768> distinct_palette() {
  std::array<std::uint8_t, 768> palette{};
  for (int i = 0; i < 256; ++i) {
    // Red carries bits 0..4 of i and green bits 5..7, each shifted left by 3, so they stay
    // distinct after a shift right by 3: i = 37 gives red 40 and green 8.
    palette[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>((i & 31) << 3);
    palette[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>((i >> 5) << 3);
    palette[static_cast<std::size_t>(3 * i + 2)] = 64;
  }
  return palette;
}

// Pixel i holds index i, so the picture uses each palette entry once.
std::vector<std::uint8_t> picture_pixels() {
  std::vector<std::uint8_t> pixels(W * H);
  for (int i = 0; i < W * H; ++i)
    pixels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i);
  return pixels;
}

// Filled by the on_show hook with the screen palette at the moment the window is shown.
std::array<std::uint8_t, 768> seen_at_show{};
void capture_palette(int) {
  const std::uint8_t* now = palette_get_current();
  std::copy(now, now + 768, seen_at_show.begin());
}

// The file is written under the session prefix, and the picture is named relative to it.
TEST(NamedWindowPicture, ShownWithItsOwnPaletteWhileTheScreenIsDark) {
  NamedSession session;
  const auto palette = distinct_palette();
  session.prefix().write("pic.pcx", pcx_file(picture_pixels(), palette));
  EXPECT_EQ(named_win_show_picture("pic.pcx", nullptr), 0) << "no current window";
  ASSERT_GE(named_win_create("pic", 0, 0, W, H, 0, 0), 0);
  ASSERT_GE(named_win_select("pic"), 0);
  named_win_set_hooks(NamedWinHooks{
      .on_create = nullptr, .on_select = nullptr, .on_delete = nullptr, .on_show = capture_palette});
  // The shown palette must be all zeros, and after the call color_palette holds the file's 8-bit
  // components shifted right by 2, to 6 bits; the screen palette matches color_palette.
  ASSERT_EQ(named_win_show_picture("pic.pcx", nullptr), 1);
  EXPECT_EQ(seen_at_show, (std::array<std::uint8_t, 768>{})) << "all black while drawing";
  const std::uint8_t* buffer = named_win_get_buffer();
  EXPECT_EQ(std::vector<std::uint8_t>(buffer, buffer + W * H), picture_pixels())
      << "each colour of the picture is its own entry";
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(color_palette[i], palette[static_cast<std::size_t>(i)] >> 2) << i;
  EXPECT_EQ(std::vector<std::uint8_t>(palette_get_current(), palette_get_current() + 768),
            std::vector<std::uint8_t>(color_palette, color_palette + 768));
  EXPECT_EQ(named_win_show_picture("missing.pcx", nullptr), 0);
}

// Entries 100..109 are reserved: during the show they keep the screen's colours, afterwards
// color_palette keeps its previous values there, and pixels that would use them are moved to other
// entries.
TEST(NamedWindowPicture, ReservedEntriesKeepTheirColours) {
  NamedSession session;
  const auto palette = distinct_palette();
  session.prefix().write("pic.pcx", pcx_file(picture_pixels(), palette));
  ASSERT_GE(named_win_create("pic", 0, 0, W, H, 0, 0), 0);
  ASSERT_GE(named_win_select("pic"), 0);
  std::array<std::uint8_t, 256> reserve{};
  for (int i = 100; i < 110; ++i)
    reserve[static_cast<std::size_t>(i)] = 1;
  const std::vector<std::uint8_t> before(color_palette, color_palette + 768);
  // The screen's palette, different from the colour table's, is where the
  // reserved entries of the dark palette come from.
  std::vector<std::uint8_t> screen(768);
  // The values stay in 0..63 and differ from color_palette, so the check can tell which palette a
  // reserved entry came from.
  for (int i = 0; i < 768; ++i)
    screen[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7 + 3) % 64);
  palette_set(screen.data());
  named_win_set_hooks(NamedWinHooks{
      .on_create = nullptr, .on_select = nullptr, .on_delete = nullptr, .on_show = capture_palette});
  ASSERT_EQ(named_win_show_picture("pic.pcx", reserve.data()), 1);
  const std::uint8_t* buffer = named_win_get_buffer();
  for (int i = 0; i < 256; ++i) {
    const bool reserved = reserve[static_cast<std::size_t>(i)] != 0;
    for (int k = 0; k < 3; ++k) {
      const auto at = static_cast<std::size_t>(3 * i + k);
      ASSERT_EQ(seen_at_show[at], reserved ? screen[at] : 0) << i;
      // Reserved entries keep the colour table's previous colour; every other entry takes the
      // file's colour shifted right by 2.
      ASSERT_EQ(color_palette[at], reserved ? before[at] : palette[at] >> 2) << i;
    }
    // A pixel whose index is reserved must be mapped to some entry outside 100..109; every other
    // pixel keeps its own index.
    if (reserved)
      EXPECT_FALSE(buffer[i] >= 100 && buffer[i] < 110) << "pixel " << i << " uses a reserved entry";
    else
      EXPECT_EQ(buffer[i], i);
  }
}

} // namespace
