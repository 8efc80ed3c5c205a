/*
 * Builds the named-window tests' proportional font twice: as the bytes of font0.fon, and as a
 * picture drawn straight from glyph_width and glyph_ink. Pixel checks can then compare the
 * system's text drawing against an independent loop over the same two rules. NamedSession brings
 * the stack up in order: prefix with the font, archive, script-driven headless device,
 * named_win_start, then the colour cube. Its destructor stops them in reverse.
 */
#include "winsys/support_named.h"
#include "winsys/support_winsys.h"

#include "foundation/archive.h"
#include "graphics/color.h"
#include "platform/headless/headless.h"
#include "platform/script.h"
#include "winsys/named_window.h"
#include "winsys/window_manager.h"

namespace named_test {

int glyph_width(char c) {
  if (c == 'i' || c == 'l')
    return 1;
  if (c == 'm' || c == 'w')
    return 5;
  if (c == ' ')
    return 2;
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
    return 3;
  return 0;
}

// This gives a per-character pattern of set pixels. For 'a' (97) at (0, 0) the sum is 97 and 97 %
// 4 is 1, so the pixel is set. At (1, 0) the sum is 104 and 104 % 4 is 0, so it is unset.
bool glyph_ink(char c, int x, int y) {
  if (c == ' ')
    return false;
  return (x * 7 + y * 3 + static_cast<unsigned char>(c)) % 4 != 0;
}

std::string font_file() {
  // count, height, spacing, 8 unused bytes, then (width, offset) per glyph
  // and the bitmaps: rows of (width + 7) / 8 bytes, leftmost pixel in the
  // top bit.
  constexpr int count = 128;
  std::string entries, data;
  auto put32 = [](std::string& out, int value) {
    for (int k = 0; k < 4; ++k)
      out.push_back(static_cast<char>((value >> (8 * k)) & 0xFF));
  };
  for (int code = 0; code < count; ++code) {
    const char c = static_cast<char>(code);
    const int width = glyph_width(c);
    put32(entries, width);
    // Offsets count from the start of the bitmap block, not the file. A width-0 glyph adds no
    // rows, so it shares its offset with the next glyph.
    put32(entries, static_cast<int>(data.size()));
    for (int y = 0; y < FONT_HEIGHT; ++y) {
      // A width of 5 gives (5 + 7) / 8 = 1 byte per row; width 0 gives none.
      std::string row(static_cast<std::size_t>((width + 7) / 8), '\0');
      for (int x = 0; x < width; ++x)
        if (glyph_ink(c, x, y))
          row[static_cast<std::size_t>(x / 8)] =
              static_cast<char>(row[static_cast<std::size_t>(x / 8)] | (0x80 >> (x % 8)));
      data += row;
    }
  }
  std::string file;
  put32(file, count);
  put32(file, FONT_HEIGHT);
  put32(file, FONT_SPACING);
  put32(file, 0);
  put32(file, 0);
  return file + entries + data;
}

TextPicture render_text(const std::string& text, std::uint8_t ink) {
  TextPicture picture;
  // Width-0 characters take no room, not even the spacing, so "il" is (1 + 1) + (1 + 1) = 4
  // columns wide.
  for (char c : text)
    if (glyph_width(c) > 0)
      picture.width += glyph_width(c) + FONT_SPACING;
  picture.height = FONT_HEIGHT;
  picture.pixels.assign(static_cast<std::size_t>(picture.width * picture.height), 0);
  int at = 0;
  for (char c : text) {
    const int w = glyph_width(c);
    if (w == 0)
      continue;
    for (int y = 0; y < FONT_HEIGHT; ++y)
      for (int x = 0; x < w; ++x)
        if (glyph_ink(c, x, y))
          picture.pixels[static_cast<std::size_t>(y * picture.width + at + x)] = ink;
    at += w + FONT_SPACING;
  }
  return picture;
}

namespace {
void ignore_end(int) {}
} // namespace

NamedSession::NamedSession(const std::string& script_text, const std::string& font) {
  prefix_ = std::make_unique<test_support::TempPrefix>();
  prefix_->write("font0.fon", font.empty() ? font_file() : font);
  EXPECT_GE(arc_open(nullptr, nullptr, "C:\\"), 0);
  Script script;
  std::string error;
  EXPECT_TRUE(script_parse(script_text, "test.script", script, error)) << error;
  headless_start(std::move(script));
  headless_set_end(ignore_end);
  win_set_title("named window test");
  // named_win_start reports success as 1.
  start_result_ = named_win_start(1, 0);
  EXPECT_EQ(start_result_, 1);
  winsys_test::build_cube_palette();
}

NamedSession::~NamedSession() {
  named_win_stop();
  headless_stop();
  prefix_.reset();
}

} // namespace named_test
