// Parses arbitrary bytes as an anti-aliased font and, when the font is
// accepted, draws every character with each flag through a blend table into
// a buffer of exactly the size the font's own metrics ask for.

#include "foundation/track_memory.h"
#include "graphics/fontmgr.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::size_t LARGEST_BUFFER = std::size_t{1} << 20;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  AaFont font{};
  if (aa_font_parse(data, size, font) != 0) {
    if (font.pixels != nullptr || track_get_total() != 0)
      std::abort();
    return 0;
  }
  std::array<std::uint8_t, 16 * 256> blend{};
  for (std::size_t i = 0; i < blend.size(); ++i)
    blend[i] = static_cast<std::uint8_t>(i * 7 + 3);
  std::array<char, 256> text{};
  for (int c = 1; c < 256; ++c)
    text[c - 1] = static_cast<char>(c);
  // Widest advance of a character: the space's own width or a glyph's.
  const std::size_t cell = std::max<std::size_t>(font.space_width, font.widest) + font.spacing;
  const std::size_t width = cell * 255 + 1;
  const std::size_t height = std::size_t{font.glyph_height} + 1;
  if (width * height <= LARGEST_BUFFER) {
    std::vector<std::uint8_t> buffer(width * height);
    for (std::uint32_t flags : {0u, TEXT_MONO, TEXT_UNDERLINE, TEXT_MONO | TEXT_UNDERLINE}) {
      const int end = aa_font_draw(font, blend.data(), buffer.data(), text.data(),
                                   static_cast<int>(width - 1), static_cast<int>(width), 9 | flags);
      if (end < 0 || static_cast<std::size_t>(end) > width - 1)
        std::abort();
    }
  }
  aa_font_free(font);
  return 0;
}
