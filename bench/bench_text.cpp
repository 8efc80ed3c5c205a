// A 60-character line of anti-aliased text drawn through its colour's blend
// table (taken and given back per string, as the font manager does), in
// pixels of the line's area per second, beside blit_copy_keyed of the same
// area (a source with half its pixels transparent).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "graphics/color.h"
#include "graphics/fontmgr.h"
#include "platform/blit.h"

namespace {

constexpr char LINE[] = "The quick brown fox jumps over the lazy dog, 0123456789 ok!!";
static_assert(sizeof LINE - 1 == 60);
constexpr int PITCH = 640;

// A font shaped like a 16-pixel text face: glyph height 16, widths 5..10,
// glyphs 9..16 rows tall, about half their pixels background (level 0) and
// the rest coverage levels 1..7.
struct SyntheticFont {
  AaFont font{};
  std::vector<std::uint8_t> pixels;
  SyntheticFont() {
    std::mt19937 random(7);
    font.glyph_height = 16;
    font.spacing = 1;
    font.space_width = 5;
    font.line_gap = 3;
    for (int c = 33; c < 127; ++c) {
      AaGlyph& glyph = font.glyphs[c];
      glyph.width = static_cast<std::uint16_t>(5 + random() % 6);
      glyph.height = static_cast<std::uint16_t>(9 + random() % 8);
      glyph.offset = static_cast<std::uint32_t>(pixels.size());
      for (int i = 0; i < glyph.width * glyph.height; ++i)
        pixels.push_back(random() % 2 == 0 ? 0 : static_cast<std::uint8_t>(1 + random() % 7));
      font.widest = std::max<int>(font.widest, glyph.width);
    }
    font.pixels = pixels.data();
    font.pixel_size = static_cast<std::uint32_t>(pixels.size());
  }
  int line_width() const {
    int width = 0;
    for (const char* p = LINE; *p != '\0'; ++p)
      width +=
          (*p == ' ' ? font.space_width : font.glyphs[static_cast<unsigned char>(*p)].width) + font.spacing;
    return width;
  }
};

void colours() {
  static const bool built = [] {
    std::mt19937 random(3);
    std::vector<std::uint8_t> palette(768);
    for (auto& c : palette)
      c = static_cast<std::uint8_t>(random());
    return color_build_table(palette.data(), nullptr) == 0;
  }();
  if (!built)
    std::abort();
}

void BM_aa_text_line(benchmark::State& state) {
  colours();
  const SyntheticFont synthetic;
  const int width = synthetic.line_width();
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(PITCH) * 32, 40);
  for (auto _ : state) {
    const std::uint8_t* blend = blend_table_get(200);
    aa_font_draw(synthetic.font, blend, screen.data(), LINE, PITCH, PITCH, 200);
    blend_table_release(200);
    benchmark::ClobberMemory();
  }
  const std::int64_t area = std::int64_t{width} * synthetic.font.glyph_height;
  state.SetItemsProcessed(state.iterations() * area);
  state.counters["area"] = static_cast<double>(area);
}

void BM_blit_copy_keyed_same_area(benchmark::State& state) {
  const SyntheticFont synthetic;
  const int width = synthetic.line_width();
  const int height = synthetic.font.glyph_height;
  std::mt19937 random(1);
  std::vector<std::uint8_t> source(static_cast<std::size_t>(width) * height);
  for (auto& p : source)
    p = random() % 2 == 0 ? 0 : static_cast<std::uint8_t>(random());
  std::vector<std::uint8_t> screen(static_cast<std::size_t>(PITCH) * 32, 40);
  for (auto _ : state) {
    blit_copy_keyed(source.data(), width, height, width, screen.data(), PITCH);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{width} * height);
}

} // namespace

BENCHMARK(BM_aa_text_line);
BENCHMARK(BM_blit_copy_keyed_same_area);
BENCHMARK_MAIN();
