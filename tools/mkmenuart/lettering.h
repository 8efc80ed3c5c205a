// Lines of text rendered by FreeType from a TrueType font into a coverage
// mask, to be laid over a picture in any colour.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tools/mkmenuart/art.h"

struct TextMask {
  int width = 0;
  int height = 0;
  int baseline = 0;            // rows from the top to the baseline
  std::vector<float> coverage; // width x height, 0..1
};

// ASCII text at a pixel size, kerned when the font says how. False with
// `error` set when the font cannot be used.
bool text_render(const std::string& font_path, int pixels, std::string_view text, TextMask& mask,
                 std::string& error);

// Lays the mask over the picture with its top-left corner at (x, y); the
// colour function is given the position within the mask, 0..1 across and
// down, so that lettering can carry a gradient.
void text_draw(Art& art, const TextMask& mask, int x, int y,
               const std::function<Rgb(float x, float y)>& colour, float opacity = 1.0f);
