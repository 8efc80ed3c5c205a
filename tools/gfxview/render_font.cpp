// Fonts as a sample sheet: a pangram, then every code 32..255.
#include "tools/fontsample/font_sample.h"
#include "tools/gfxview/renderer.h"

namespace {

// Fonts are chosen by extension only; the bytes are left for the parser to judge.
bool accepts_bitmap(const std::string& path, const std::vector<std::uint8_t>&) {
  return name_ends_with(path, ".fon");
}

bool accepts_anti_aliased(const std::string& path, const std::vector<std::uint8_t>&) {
  return name_ends_with(path, ".aaf");
}

// Renders through font_sample_render, then moves its pixels and grey palette into the canvas
// instead of copying them. On failure the canvas is left untouched and error holds the reason.
bool render(const std::vector<std::uint8_t>& bytes, bool anti_aliased, Canvas& canvas, std::string& error) {
  FontSample sample;
  if (!font_sample_render(bytes, anti_aliased, sample, error))
    return false;
  canvas.width = sample.width;
  canvas.height = sample.height;
  canvas.pixels = std::move(sample.pixels);
  canvas.palette = std::move(sample.palette);
  return true;
}

// These are adapters with the renderer signature, each fixing the anti_aliased flag.
bool render_bitmap(const std::vector<std::uint8_t>& bytes, Canvas& canvas, std::string& error) {
  return render(bytes, false, canvas, error);
}

bool render_anti_aliased(const std::vector<std::uint8_t>& bytes, Canvas& canvas, std::string& error) {
  return render(bytes, true, canvas, error);
}

} // namespace

const GfxRenderer gfx_render_bitmap_font{.kind = "bitmap font",
                                         .accepts = accepts_bitmap,
                                         .render = render_bitmap,
                                         .help = "*.fon      a bitmap font as a sample sheet"};
const GfxRenderer gfx_render_aa_font{.kind = "anti-aliased font",
                                     .accepts = accepts_anti_aliased,
                                     .render = render_anti_aliased,
                                     .help = "*.aaf      an anti-aliased font as a sample sheet"};
