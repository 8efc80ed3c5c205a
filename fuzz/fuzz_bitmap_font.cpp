// Parses arbitrary bytes as a bitmap font and, when the font is accepted,
// draws every character with each flag into a buffer of exactly the size
// the font's own metrics ask for.

#include "graphics/bitmap_font.h"
#include "graphics/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Glyphs of width 0 may carry any height; drawing such a font would need a
// buffer of that many rows, more than a fuzzing run should allocate.
constexpr std::int64_t LARGEST_BUFFER = std::int64_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  BitmapFont font{};
  if (bitmap_font_parse(data, size, font) != 0) {
    if (font.glyphs != nullptr || font.data != nullptr || font.count != 0)
      std::abort();
    return 0;
  }
  if (font.count < 1 || font.height < 0 || font.spacing < 0 || font.data == nullptr)
    std::abort();
  std::array<char, 256> text{};
  for (int c = 1; c < 256; ++c)
    text[c - 1] = static_cast<char>(c);
  // The widest a line of these characters can be: a cell per character.
  const std::int64_t width = (std::int64_t{font.widest} + font.spacing) * 255 + 1;
  const std::int64_t height = std::int64_t{font.height} + 1;
  if (width <= LARGEST_BUFFER && height <= LARGEST_BUFFER && width * height <= LARGEST_BUFFER) {
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(width * height));
    for (std::uint32_t flags : {0u, TEXT_MONO, TEXT_UNDERLINE, TEXT_MONO | TEXT_UNDERLINE}) {
      const int end = bitmap_font_draw(font, buffer.data(), text.data(), static_cast<int>(width - 1),
                                       static_cast<int>(width), 7 | flags);
      if (end < 0 || end > width - 1)
        std::abort();
    }
  }
  bitmap_font_free(font);
  return 0;
}
