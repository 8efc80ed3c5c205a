// mkpcx, mkpal and gfxview run as programs; their output is read back with
// the program's PCX loader, its colour module and a PNG reader.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "foundation/track_memory.h"
#include "graphics/color.h"
#include "graphics/pcx.h"
#include "platform/png/png_file.h"
#include "tools/fontsample/font_sample.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Outcome of one tool run: status is the exit code when the process ended normally, or -1 when it
// did not (for example when it was killed by a signal); err is everything the tool wrote to
// standard error.
struct ToolResult {
  int status;
  std::string err;
};

// Reads a whole file into memory; a file that cannot be opened yields an empty vector rather than
// an error, so size checks that follow report the failure.
Bytes slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void spit(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Decoded PCX as the program's own loader sees it; the palette starts as 768 zero bytes so the
// loader always has room to write 256 RGB entries.
struct Pcx {
  int width = 0, height = 0;
  Bytes pixels, palette = Bytes(768, 0);
};
// Decodes through the program's in-memory PCX loader; on failure the pixels stay empty, which the
// callers' comparisons then catch, and on success the loader's buffer is copied and handed back
// through track_free.
Pcx load_pcx(const Bytes& file) {
  Pcx out;
  std::uint8_t* pixels = pcx_load_memory(file, &out.width, &out.height, out.palette.data());
  if (pixels != nullptr) {
    out.pixels.assign(pixels, pixels + out.width * out.height);
    track_free(pixels, "test", __LINE__);
  }
  return out;
}

// Each test gets a fresh temporary directory, so output files such as out.pcx can be reused across
// loop passes and test cases without clashing.
class GraphicsTools : public ::testing::Test {
protected:
  // mkdtemp replaces the trailing XXXXXX in place and creates the directory, which is why the
  // pattern lives in a writable string.
  GraphicsTools() {
    std::string pattern = (fs::temp_directory_path() / "gfxtools-XXXXXX").string();
    root = mkdtemp(pattern.data());
  }
  // Removes the whole directory tree, including every tool's output and the captured err file.
  ~GraphicsTools() override { fs::remove_all(root); }

  // Runs a built tool through the shell with standard output discarded and standard error captured
  // into root/err, which each call overwrites, so err only ever holds the latest run's messages.
  ToolResult tool(const std::string& name, const std::string& args) const {
    const std::string command =
        std::string(DISC_BIN_DIR) + "/" + name + " " + args + " >/dev/null 2>" + (root / "err").string();
    const int raw = std::system(command.c_str());
    const Bytes err = slurp(root / "err");
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, std::string(err.begin(), err.end())};
  }
  // Full path of a file inside this test's directory.
  std::string at(const char* name) const { return (root / name).string(); }

  // A paletted PNG of random indices with long runs and values 0xC0 and up.
  void indexed_png(const char* name, int width, int height, Bytes& pixels, Bytes& palette,
                   unsigned seed) const {
    std::mt19937 random(seed);
    pixels.resize(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size();) {
      // About one position in three starts a run of 1 to 100 equal bytes, and the rest start a run
      // of one; a run is cut short at the end of the buffer, so the image is always exactly width
      // times height.
      const std::size_t run = random() % 3 == 0 ? 1 + random() % 100 : 1;
      const auto value = static_cast<std::uint8_t>(random());
      for (std::size_t k = 0; k < run && i < pixels.size(); ++k)
        pixels[i++] = value;
    }
    // Every one of the 256 entries gets random RGB bytes, so the palette round trip checks all 768
    // bytes.
    palette.resize(768);
    for (auto& c : palette)
      c = static_cast<std::uint8_t>(random());
    std::string error;
    ASSERT_TRUE(png_write_indexed(at(name), width, height, pixels.data(), width, palette.data(), error))
        << error;
  }

  fs::path root;
};

// Odd widths exercise the PCX rule that each line is stored with an even byte count; the width
// also serves as the random seed, so each pass differs.
TEST_F(GraphicsTools, PalettedPngKeepsIndicesAndPaletteAtOddWidths) {
  for (const int width : {1, 7, 64, 201}) {
    Bytes pixels, palette;
    indexed_png("in.png", width, 5, pixels, palette, static_cast<unsigned>(width));
    ASSERT_EQ(tool("mkpcx", at("in.png") + " " + at("out.pcx")).status, 0);
    const Bytes file = slurp(at("out.pcx"));
    // A PCX file has a 128-byte header and ends with a marker byte plus a 768-byte palette, so
    // anything of that size or smaller cannot hold pixel data.
    ASSERT_GT(file.size(), 128u + 769u);
    EXPECT_EQ(file[1], 5);
    // Bytes 66 and 67 hold the little-endian bytes per line: width 7 gives 8, width 201 gives 202,
    // and width 64 stays 64.
    EXPECT_EQ(file[66] | (file[67] << 8), width + (width & 1)); // even bytes per line
    // The 0x0C marker must sit exactly 769 bytes from the end, just before the 256-colour palette.
    EXPECT_EQ(file[file.size() - 769], 0x0C);
    const Pcx pcx = load_pcx(file);
    EXPECT_EQ(pcx.width, width);
    EXPECT_EQ(pcx.height, 5);
    EXPECT_EQ(pcx.pixels, pixels) << width;
    EXPECT_EQ(pcx.palette, palette) << width;
  }
}

// The simplified libpng writer builds a true-colour PNG; mkpcx must then pick its own palette,
// keep index 0 black for transparent pixels and use only indices 1 to 255 for opaque ones.
TEST_F(GraphicsTools, TrueColourIsQuantisedWithZeroForTransparentPixels) {
  // 40 distinct colours, every fifth pixel transparent (alpha below 128).
  constexpr int w = 33, h = 20;
  Bytes rgba(w * h * 4);
  std::mt19937 random(2);
  std::vector<std::uint32_t> colours(40);
  for (auto& c : colours)
    c = random() & 0xFFFFFF;
  for (int i = 0; i < w * h; ++i) {
    const std::uint32_t c = colours[random() % colours.size()];
    rgba[4 * i] = static_cast<std::uint8_t>(c >> 16);
    rgba[4 * i + 1] = static_cast<std::uint8_t>(c >> 8);
    rgba[4 * i + 2] = static_cast<std::uint8_t>(c);
    // Transparent pixels get a random alpha from 0 to 127, so any alpha below 128 must count as
    // transparent, not only zero.
    rgba[4 * i + 3] = i % 5 == 0 ? static_cast<std::uint8_t>(random() % 128) : 255;
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGBA;
  // A row stride of 0 lets libpng compute the stride from width and format.
  ASSERT_NE(png_image_write_to_file(&image, at("rgba.png").c_str(), 0, rgba.data(), 0, nullptr), 0);
  ASSERT_EQ(tool("mkpcx", "--dither 0 " + at("rgba.png") + " " + at("q.pcx")).status, 0);
  const Pcx pcx = load_pcx(slurp(at("q.pcx")));
  ASSERT_EQ(pcx.pixels.size(), static_cast<std::size_t>(w * h));
  // The first palette entry, used for transparency, must be black.
  EXPECT_EQ(Bytes(pcx.palette.begin(), pcx.palette.begin() + 3), Bytes(3, 0));
  for (int i = 0; i < w * h; ++i) {
    const int index = pcx.pixels[i];
    if (i % 5 == 0) {
      ASSERT_EQ(index, 0) << i;
      continue;
    }
    ASSERT_NE(index, 0) << i; // opaque pixels never take index 0
    for (int c = 0; c < 3; ++c) {
      // Few colours come through (almost) exactly.
      ASSERT_LE(std::abs(pcx.palette[3 * index + c] - rgba[4 * i + c]), 2) << "pixel " << i;
    }
  }
}

// Builds a target palette from a random paletted PNG, then maps 256 random colours onto it; each
// pixel is only required to land on an entry at the smallest squared RGB distance, so ties between
// entries are accepted.
TEST_F(GraphicsTools, PaletteOptionMapsToTheNearestEntry) {
  Bytes pixels, palette;
  indexed_png("target.png", 4, 4, pixels, palette, 9);
  ASSERT_EQ(tool("mkpcx", at("target.png") + " " + at("target.pcx")).status, 0);
  constexpr int w = 16, h = 16;
  std::vector<std::uint32_t> rgb(w * h);
  std::mt19937 random(4);
  for (auto& p : rgb)
    p = random() & 0xFFFFFF;
  std::string error;
  ASSERT_TRUE(png_write_rgb(at("photo.png"), w, h, rgb.data(), w, error)) << error;
  ASSERT_EQ(
      tool("mkpcx", "--palette " + at("target.pcx") + " " + at("photo.png") + " " + at("mapped.pcx")).status,
      0);
  const Pcx pcx = load_pcx(slurp(at("mapped.pcx")));
  // The output must carry the target palette byte for byte, not a new one.
  EXPECT_EQ(pcx.palette, palette);
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    const int r = (rgb[i] >> 16) & 0xFF, g = (rgb[i] >> 8) & 0xFF, b = rgb[i] & 0xFF;
    // Starts above the largest possible distance of 3 × 255² = 195075; the search skips entry 0,
    // which is kept for transparency.
    int best = 1 << 30;
    for (int e = 1; e < 256; ++e) {
      const int d = (r - palette[3 * e]) * (r - palette[3 * e]) +
                    (g - palette[3 * e + 1]) * (g - palette[3 * e + 1]) +
                    (b - palette[3 * e + 2]) * (b - palette[3 * e + 2]);
      best = std::min(best, d);
    }
    const int e = pcx.pixels[i];
    ASSERT_NE(e, 0);
    const int got = (r - palette[3 * e]) * (r - palette[3 * e]) +
                    (g - palette[3 * e + 1]) * (g - palette[3 * e + 1]) +
                    (b - palette[3 * e + 2]) * (b - palette[3 * e + 2]);
    ASSERT_EQ(got, best) << i;
  }
}

// With --dither and --palette, error diffusion keeps the mean colour of an
// area that no entry matches, where the nearest entry alone would not.
TEST_F(GraphicsTools, PaletteOptionDithersWhenAsked) {
  // Bytes 6 to 8 are entry 2; entry 0 and entry 1, which the 4×4 target image uses, stay black.
  Bytes palette(768, 0); // every entry black but entry 2, white
  palette[6] = palette[7] = palette[8] = 255;
  const Bytes target(16, 1);
  std::string error;
  ASSERT_TRUE(png_write_indexed(at("bw.png"), 4, 4, target.data(), 4, palette.data(), error)) << error;
  // Grey 100 lies closer to black (3 × 100² = 30000) than to white (3 × 155² = 72075), so plain
  // nearest-entry mapping turns the opaque area black, giving a mean of 0.
  constexpr int w = 64, h = 64, clear = 8;
  std::vector<std::uint32_t> argb(w * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      argb[y * w + x] = x < clear ? 0x00646464u : 0xFF646464u; // grey 100, the first columns transparent
  ASSERT_TRUE(png_write_rgba(at("grey.png"), w, h, argb.data(), w, error)) << error;

  struct Case {
    const char* options;
    double mean_low, mean_high;
  };
  // Each case gives the allowed range for the mean red component over the opaque pixels: exactly 0
  // without dithering, and within 4 of grey 100 when dithering is on.
  for (const Case c : {Case{"", 0.0, 0.0}, Case{"--dither 0 ", 0.0, 0.0}, Case{"--dither 1 ", 96.0, 104.0}}) {
    ASSERT_EQ(tool("mkpcx", std::string(c.options) + "--palette " + at("bw.png") + " " + at("grey.png") +
                                " " + at("out.pcx"))
                  .status,
              0)
        << c.options;
    const Pcx pcx = load_pcx(slurp(at("out.pcx")));
    ASSERT_EQ(pcx.width, w);
    double sum = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int e = pcx.pixels[y * w + x];
        if (x < clear) {
          ASSERT_EQ(e, 0) << c.options << x << "," << y;
          continue;
        }
        ASSERT_NE(e, 0) << c.options;
        sum += pcx.palette[3 * e];
      }
    }
    // There are (64 − 8) × 64 = 3584 opaque pixels, and the transparent columns are left out of
    // the mean.
    const double mean = sum / ((w - clear) * h);
    EXPECT_GE(mean, c.mean_low) << c.options;
    EXPECT_LE(mean, c.mean_high) << c.options;
  }
}

// mkpal's output must start with the palette cut to 6-bit components, carry the tag, and store
// tables equal to those the program's colour module computes from the untagged short file.
TEST_F(GraphicsTools, MkpalWritesTablesTheProgramWouldCompute) {
  Bytes pixels, palette;
  indexed_png("pal.png", 3, 3, pixels, palette, 17);
  ASSERT_EQ(tool("mkpcx", at("pal.png") + " " + at("pal.pcx")).status, 0);
  ASSERT_EQ(tool("mkpal", at("pal.pcx") + " " + at("color.pal")).status, 0);
  const Bytes file = slurp(at("color.pal"));
  // The stored tables are read four bytes past the short size, so the full file holds the short
  // part, four tag bytes, then three 65536-byte tables.
  ASSERT_EQ(file.size(), COLOR_FILE_FULL_SIZE);
  for (int i = 0; i < 768; ++i)
    ASSERT_EQ(file[i], palette[i] >> 2) << i;
  EXPECT_EQ(Bytes(file.begin() + 33536, file.begin() + 33540), (Bytes{'C', 'W', 'E', 'N'}));
  // Without the tag the program computes the three tables itself from the
  // palette and colour table: they must equal the ones mkpal stored.
  spit(at("short.pal"), Bytes(file.begin(), file.begin() + COLOR_FILE_SHORT_SIZE));
  // Routes the colour module's file access through stdio, so color_load_table reads the file just
  // written to the temporary directory.
  color_set_file_io(ColorFileIo{
      .open = [](const char* name, int) -> void* { return std::fopen(name, "rb"); },
      .read = [](void* b, std::size_t n, void* f) { return std::fread(b, 1, n, static_cast<std::FILE*>(f)); },
      .close = [](void* f) { std::fclose(static_cast<std::FILE*>(f)); }});
  ASSERT_EQ(color_load_table(at("short.pal").c_str()), 1);
  // Each table is 256 by 256 bytes, and they are compared in the order intensity, additive mix,
  // multiplicative mix.
  const std::uint8_t* stored = file.data() + COLOR_FILE_SHORT_SIZE + 4;
  EXPECT_TRUE(std::equal(&intensity_table[0][0], &intensity_table[0][0] + 65536, stored));
  EXPECT_TRUE(std::equal(&mix_add_table[0][0], &mix_add_table[0][0] + 65536, stored + 65536));
  EXPECT_TRUE(std::equal(&mix_mul_table[0][0], &mix_mul_table[0][0] + 65536, stored + 2 * 65536));
  // The same palette from the PNG gives the same file.
  ASSERT_EQ(tool("mkpal", at("pal.png") + " " + at("again.pal")).status, 0);
  // mkpal must give byte-identical output whether it reads the palette from the PCX or from the
  // original PNG.
  EXPECT_EQ(slurp(at("again.pal")), file);
}

// gfxview is checked first on a picture, where each output pixel must equal its palette entry as
// 8-bit RGB, and then on a colour file, which is drawn as a grid of swatches.
TEST_F(GraphicsTools, GfxviewShowsPicturesAndColourTables) {
  Bytes pixels, palette;
  indexed_png("v.png", 9, 4, pixels, palette, 23);
  ASSERT_EQ(tool("mkpcx", at("v.png") + " " + at("v.pcx")).status, 0);
  ASSERT_EQ(tool("gfxview", at("v.pcx") + " " + at("v_out.png")).status, 0);
  PngImage shown;
  std::string error;
  ASSERT_TRUE(png_read_rgb(at("v_out.png"), shown, error)) << error;
  ASSERT_EQ(shown.width, 9);
  ASSERT_EQ(shown.height, 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const int p = pixels[i];
    // Packs the entry as 0xRRGGBB, the layout png_read_rgb gives for each pixel.
    const std::uint32_t want = (palette[3 * p] << 16) | (palette[3 * p + 1] << 8) | palette[3 * p + 2];
    ASSERT_EQ(shown.pixels[i], want) << i;
  }

  ASSERT_EQ(tool("mkpal", at("v.pcx") + " " + at("v.pal")).status, 0);
  ASSERT_EQ(tool("gfxview", at("v.pal") + " " + at("pal_out.png")).status, 0);
  ASSERT_TRUE(png_read_rgb(at("pal_out.png"), shown, error)) << error;
  // Swatch i: 20-pixel cells from (8, 8), 16 to a row; its centre shows the
  // entry's 6-bit colour widened to 8 bits.
  for (int i = 0; i < 256; ++i) {
    // The centre of swatch i: for example, swatch 17 sits in column 1, row 1, so its centre is
    // (38, 38).
    const int x = 8 + (i % 16) * 20 + 10, y = 8 + (i / 16) * 20 + 10;
    std::uint32_t want = 0;
    for (int c = 0; c < 3; ++c) {
      const int six = palette[3 * i + c] >> 2;
      // The top two bits fill the low two bits: 6-bit 63 becomes 252 | 3 = 255, and 6-bit 32
      // becomes 128 | 2 = 130.
      want = (want << 8) | static_cast<std::uint32_t>((six << 2) | (six >> 4));
    }
    ASSERT_EQ(shown.pixels[static_cast<std::size_t>(y) * shown.width + x], want) << i;
  }
}

// The test needs a system TrueType font and skips itself when it is absent; both font kinds must
// be drawn by gfxview exactly as font_sample_render draws them.
TEST_F(GraphicsTools, GfxviewShowsFontsAsTheirSampleSheet) {
  const std::string ttf = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  if (!fs::exists(ttf))
    GTEST_SKIP() << ttf << " is missing (Debian fonts-dejavu-core)";
  for (const char* name : {"f.fon", "f.aaf"}) {
    ASSERT_EQ(tool("mkfont", ttf + " 12 " + at(name)).status, 0) << name;
    ASSERT_EQ(tool("gfxview", at(name) + " " + at((std::string(name) + ".png").c_str())).status, 0) << name;
    FontSample sample;
    std::string error;
    // name[3] is 'a' only for "f.aaf", which selects the antialiased rendering; "f.fon" has 'o'
    // there.
    ASSERT_TRUE(font_sample_render(slurp(at(name)), name[3] == 'a', sample, error)) << error;
    PngImage shown;
    ASSERT_TRUE(png_read_rgb(at((std::string(name) + ".png").c_str()), shown, error)) << error;
    ASSERT_EQ(shown.width, sample.width);
    ASSERT_EQ(shown.height, sample.height);
    for (std::size_t i = 0; i < sample.pixels.size(); ++i) {
      const std::uint8_t* rgb = &sample.palette[3 * sample.pixels[i]];
      ASSERT_EQ(shown.pixels[i], (std::uint32_t{rgb[0]} << 16) | (rgb[1] << 8) | rgb[2]) << name << " " << i;
    }
  }
}

// Every failing run must exit with status 1, name the offending file on standard error and leave
// no output file behind.
TEST_F(GraphicsTools, FaultsNameTheFileAndLeaveNoOutput) {
  Bytes pixels, palette;
  indexed_png("ok.png", 4, 4, pixels, palette, 5);
  // A PNG signature followed by only two bytes; short.pcx is shorter than the 128-byte PCX header.
  spit(at("broken.png"), Bytes{0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0});
  spit(at("short.pcx"), Bytes(60, 10));
  spit(at("short.pal"), Bytes(1000, 1));
  spit(at("mystery.bin"), Bytes{1, 2, 3});
  spit(at("short.fon"), Bytes(10, 0));
  // names is the text that must appear on standard error, and output is the file that must not
  // exist afterwards; o4 targets a directory that does not exist, and o5 passes no output path at
  // all.
  const struct {
    const char* tool;
    std::string args;
    const char* names;
    const char* output;
  } cases[] = {
      {"mkpcx", at("missing.png") + " " + at("o1.pcx"), "missing.png", "o1.pcx"},
      {"mkpcx", at("broken.png") + " " + at("o2.pcx"), "broken.png", "o2.pcx"},
      {"mkpcx", "--palette " + at("short.pal") + " " + at("ok.png") + " " + at("o3.pcx"), "short.pal",
       "o3.pcx"},
      {"mkpcx", at("ok.png") + " " + at("nodir/o4.pcx"), "o4.pcx", "nodir/o4.pcx"},
      {"mkpcx", at("ok.png"), "OUT.pcx", "o5.pcx"},
      {"mkpal", at("short.pcx") + " " + at("o6.pal"), "short.pcx", "o6.pal"},
      {"mkpal", at("missing.pcx") + " " + at("o7.pal"), "missing.pcx", "o7.pal"},
      {"gfxview", at("short.pcx") + " " + at("o8.png"), "short.pcx", "o8.png"},
      {"gfxview", at("short.pal") + " " + at("o9.png"), "short.pal", "o9.png"},
      {"gfxview", at("mystery.bin") + " " + at("o10.png"), "mystery.bin", "o10.png"},
      {"gfxview", at("short.fon") + " " + at("o11.png"), "short.fon", "o11.png"},
  };
  for (const auto& c : cases) {
    const ToolResult run = tool(c.tool, c.args);
    EXPECT_EQ(run.status, 1) << c.tool << " " << c.args;
    EXPECT_NE(run.err.find(c.names), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(at(c.output))) << c.output;
  }
  // Asking for help is not a failure: each tool must exit with status 0.
  for (const char* name : {"mkpcx", "mkpal", "gfxview"})
    EXPECT_EQ(tool(name, "-h").status, 0) << name;
  // No stray temporary files either.
  for (const auto& entry : fs::directory_iterator(root)) {
    // Only the top level of the test directory is scanned, since directory_iterator does not
    // recurse.
    EXPECT_EQ(entry.path().string().find(".part"), std::string::npos) << entry.path();
  }
}

} // namespace
