// A bitmap font file for tests whose text must be easy to find on the
// screen: 128 glyphs, each a hollow box BOX_GLYPH_WIDTH pixels wide (the
// space blank).
#pragma once

#include <string>

namespace test_support {

inline constexpr int BOX_GLYPH_WIDTH = 6;

// The bytes of a .fon file whose glyphs are `height` rows high, with one
// pixel of spacing.
std::string box_font(int height);

} // namespace test_support
