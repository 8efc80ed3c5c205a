// mkfont run as a program on a DejaVu font: its output read back with the
// installer's own loaders, the code page's characters where they belong,
// and every failure named, with exit status 1 and no output left behind.

#include "graphics/bitmap_font.h"
#include "graphics/fontmgr.h"
#include "graphics/support_fonts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;
using test_support::Bytes;
using test_support::FontFiles;

namespace {

const std::string DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct ToolRun {
  int status;
  std::string out;
  std::string err;
};

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class MkfontTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "mkfont-test-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  ToolRun mkfont(const std::string& args) const {
    const std::string command = std::string(DISC_BIN_DIR) + "/mkfont " + args + " >" +
                                (root / "out").string() + " 2>" + (root / "err").string();
    const int raw = std::system(command.c_str());
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, slurp(root / "out"), slurp(root / "err")};
  }
  Bytes made(const std::string& name, int pixels) const {
    const ToolRun run = mkfont(DEJAVU + " " + std::to_string(pixels) + " " + (root / name).string());
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string bytes = slurp(root / name);
    return {bytes.begin(), bytes.end()};
  }
  fs::path root;
};

bool bitmap_has_ink(const BitmapFont& font, int code) {
  const BitmapGlyph& glyph = font.glyphs[code];
  const int bytes = font.height * ((glyph.width + 7) / 8);
  return std::any_of(font.data + glyph.offset, font.data + glyph.offset + bytes,
                     [](std::uint8_t b) { return b != 0; });
}

// Codes without a character: the controls but 24 and 25 (the arrows), DEL
// and the five undefined bytes.
std::vector<int> codes_without_character() {
  std::vector<int> codes;
  for (int c = 0; c < 32; ++c)
    if (c != 24 && c != 25)
      codes.push_back(c);
  for (int c : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
    codes.push_back(c);
  return codes;
}

// Printable codes spread over the code page, with their own glyphs in
// DejaVu Sans: letters, the euro (0x80), S caron (0x8A), oe (0x9C),
// y diaeresis (0xFF), e acute (0xE9), the pound (0xA3).
const std::vector<int> CODES_WITH_INK{'A', 'g', 'W', '0', '~', 0x80, 0x8A, 0x9C, 0xA3, 0xE9, 0xFF};

TEST_F(MkfontTest, BitmapFontLoadsWithTheCodePageInPlace) {
  FontFiles files;
  for (int pixels : {9, 14, 24}) {
    SCOPED_TRACE(pixels);
    files.put("made.fon", made("made.fon", pixels));
    BitmapFont font{};
    ASSERT_EQ(bitmap_font_load("made.fon", font), 0);
    EXPECT_EQ(font.count, 256);
    // A line holds at least the em, and not absurdly more.
    EXPECT_GE(font.height, pixels);
    EXPECT_LE(font.height, 2 * pixels);
    for (int code : codes_without_character())
      EXPECT_EQ(font.glyphs[code].width, 0) << code;
    for (int code : CODES_WITH_INK)
      EXPECT_TRUE(bitmap_has_ink(font, code)) << code;
    EXPECT_GT(font.glyphs[' '].width, 0);
    EXPECT_FALSE(bitmap_has_ink(font, ' '));
    EXPECT_GT(font.glyphs['W'].width, font.glyphs['i'].width);
    bitmap_font_free(font);
  }
}

// The lowest and highest row with ink of an anti-aliased glyph, counted from
// the line's top (glyphs sit bottom-aligned on the glyph height).
std::pair<int, int> ink_rows(const AaFont& font, int code) {
  const AaGlyph& glyph = font.glyphs[code];
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < glyph.height; ++y)
    for (int x = 0; x < glyph.width; ++x)
      if (font.pixels[glyph.offset + y * glyph.width + x] != 0) {
        const int row = font.glyph_height - glyph.height + y;
        top = top < 0 ? row : top;
        bottom = row;
      }
  return {top, bottom};
}

// The row (from the line's top) with the most inked pixels; the first of
// equals.
int widest_ink_row(const AaFont& font, int code) {
  const AaGlyph& glyph = font.glyphs[code];
  int best = -1, best_count = 0;
  for (int y = 0; y < glyph.height; ++y) {
    int count = 0;
    for (int x = 0; x < glyph.width; ++x)
      count += font.pixels[glyph.offset + y * glyph.width + x] != 0 ? 1 : 0;
    if (count > best_count)
      best = font.glyph_height - glyph.height + y, best_count = count;
  }
  return best;
}

TEST_F(MkfontTest, AntiAliasedFontLoadsWithCoverageLevels) {
  FontFiles files;
  for (int pixels : {10, 16}) {
    SCOPED_TRACE(pixels);
    files.put("made.aaf", made("made.aaf", pixels));
    AaFont font{};
    ASSERT_EQ(aa_font_load("made.aaf", font), 0);
    EXPECT_GE(font.glyph_height, pixels);
    // Coverage only: every level 0..7, full coverage present.
    const std::uint8_t top_level = *std::max_element(font.pixels, font.pixels + font.pixel_size);
    EXPECT_EQ(top_level, 7);
    for (int code : codes_without_character())
      EXPECT_EQ(font.glyphs[code].width, 0) << code;
    for (int code : CODES_WITH_INK)
      EXPECT_GE(ink_rows(font, code).first, 0) << code;
    EXPECT_EQ(font.space_width, font.glyphs[' '].width);
    EXPECT_EQ(ink_rows(font, ' ').first, -1);
    // 'g' reaches below the baseline that 'a' sits on; the accent of 0xE9
    // rises above the 'e'.
    EXPECT_GT(ink_rows(font, 'g').second, ink_rows(font, 'a').second);
    EXPECT_LT(ink_rows(font, 0xE9).first, ink_rows(font, 'e').first);
    EXPECT_EQ(ink_rows(font, 'e').second, ink_rows(font, 'a').second);
    // 24 and 25 are the up and down arrows: the widest row of ink (the
    // arrow's head) lies in the upper half of the up arrow's ink and in the
    // lower half of the down arrow's.
    for (const int code : {24, 25}) {
      const auto [top, bottom] = ink_rows(font, code);
      ASSERT_GE(top, 0) << code;
      const int head = widest_ink_row(font, code);
      if (code == 24)
        EXPECT_LT(2 * head, top + bottom) << pixels;
      else
        EXPECT_GT(2 * head, top + bottom) << pixels;
    }
    aa_font_free(font);
  }
}

TEST_F(MkfontTest, HelpExitsZero) {
  const ToolRun run = mkfont("-h");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("usage: mkfont"), std::string::npos);
}

TEST_F(MkfontTest, FailuresNameTheFileAndLeaveNoOutput) {
  { std::ofstream(root / "notafont.ttf") << "plain text, not a font"; }
  const std::string out = (root / "x.fon").string();
  struct Case {
    std::string args;
    std::string names; // in the message
    std::string fault;
  };
  const std::vector<Case> cases{
      {DEJAVU + " 14 " + out + " extra", "", "three arguments"},
      {(root / "missing.ttf").string() + " 14 " + out, "missing.ttf", "cannot read the font"},
      {(root / "notafont.ttf").string() + " 14 " + out, "notafont.ttf", "cannot read the font"},
      {DEJAVU + " 0 " + out, "0", "pixel size"},
      {DEJAVU + " 14px " + out, "14px", "pixel size"},
      {DEJAVU + " 256 " + out, "256", "pixel size"},
      {DEJAVU + " 14 " + (root / "x.bmp").string(), "x.bmp", ".fon or .aaf"},
      {DEJAVU + " 14 " + (root / "no" / "such" / "x.aaf").string(), "x.aaf", "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const ToolRun run = mkfont(c.args);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("mkfont: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.fault), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(out + ".part"));
  }
  // A failed run leaves an existing output as it was.
  { std::ofstream(out) << "keep"; }
  EXPECT_EQ(mkfont((root / "notafont.ttf").string() + " 14 " + out).status, 1);
  EXPECT_EQ(slurp(out), "keep");
}

} // namespace
