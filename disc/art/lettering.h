// Words set in a TrueType font through FreeType, as coverage masks for the
// canvas: anti-aliased, kerned, with extra letter spacing for titles.
#pragma once

#include <string>

#include "disc/art/canvas.h"

// False with `error` set when the font cannot be read. The mask is as high
// as the font's ascender plus descender at that size and as wide as the
// word; letters stand on the baseline at the ascender's depth.
bool letter_word(const std::string& font_path, int pixels, const std::string& word, int tracking, Mask& mask,
                 std::string& error);
