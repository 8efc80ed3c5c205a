// Text set in a TrueType font through FreeType, as a coverage mask to be
// laid on a canvas in any colour: anti-aliased, kerned when the font says
// how, with optional extra letter spacing for titles.
#pragma once

#include <string>
#include <string_view>

#include "tools/painting/mask.h"

// What the mask spans: the line (from the pen's start to the last letter's
// right edge, the font's ascender above the baseline and its descender
// below, so that words of one font line up when placed at one height), or
// just the inked pixels (for centring a word by what shows of it).
enum class TextBox { line, ink };

struct TextStyle {
  int tracking = 0; // pixels added after every letter
  TextBox box = TextBox::line;
};

// ASCII text at a pixel size. False with `error` set when the font cannot
// be used. Text without inked pixels gives an empty ink box.
bool letter_text(const std::string& font_path, int pixels, std::string_view text, const TextStyle& style,
                 Mask& mask, std::string& error);
