// Renders the 256 characters of code page 1252 from a TrueType/OpenType
// font through FreeType at a pixel size, and encodes them as a bitmap font
// (one bit per pixel, hinted monochrome rendering) or an anti-aliased font
// (coverage in eight levels, 0 = background to 7 = text colour).
//
// Both formats put every glyph on one line: the line's top is the font's
// ascender, its bottom the descender, so the glyph height of the
// anti-aliased format (glyphs are drawn bottom-aligned on it) runs down to
// the lowest descender and the line gap is the rest of FreeType's line
// spacing. Control characters and the code page's undefined bytes get
// width 0, except 24 and 25, which hold the up and down arrows that the
// window system's scroll buttons show.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct FontMakerResult {
  bool ok;
  std::string error; // when !ok: what went wrong, without the file name
  std::vector<std::uint8_t> bytes;
};

enum class FontKind : std::uint8_t { bitmap, anti_aliased };

// `progress` is told each code as it is rendered (0..255).
FontMakerResult make_font(const std::string& font_path, int pixels, FontKind kind,
                          const std::function<void(int code)>& progress);
