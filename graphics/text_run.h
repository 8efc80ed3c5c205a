// The layout both font managers share for font_draw_text: monospace cells,
// the cut at the available width and the end of the text for the underline.
#pragma once

#include <cstdint>
#include <limits>

struct TextRun {
  int width;   // available width in pixels
  int spacing; // pixels added after each character
  int cell;    // monospace cell width, 0 for proportional text
};

// Metrics of damaged or absurd fonts can pass the int range: they are
// summed in 64 bits and reported as the largest int.
inline int text_saturate(std::int64_t value) {
  return value > std::numeric_limits<int>::max() ? std::numeric_limits<int>::max() : static_cast<int>(value);
}

// Calls draw(c, x) for every character that fits, x being the glyph's left
// column relative to the text's start, and returns where the text ends. For
// a character `advance(c)` gives the width it takes, or -1 to skip it
// without advancing. A character whose end would pass the available width
// stops the text: neither it nor any later one is drawn.
template <class Advance, class Draw>
int text_run(const char* text, const TextRun& run, Advance advance, Draw draw) {
  int x = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const int w = advance(c);
    if (w < 0)
      continue;
    std::int64_t next = 0;
    std::int64_t at = x;
    if (run.cell > 0) {
      next = std::int64_t{x} + run.cell;
      at = x + (std::int64_t{run.cell} - run.spacing - w) / 2;
    } else {
      next = std::int64_t{x} + w + run.spacing;
    }
    if (next > run.width)
      break;
    draw(c, static_cast<int>(at));
    x = static_cast<int>(next);
  }
  return x;
}

// Fills `length` pixels of the row `row` below `buffer` with the colour.
inline void text_underline(std::uint8_t* buffer, int pitch, int row, int length, std::uint8_t color) {
  std::uint8_t* line = buffer + static_cast<std::ptrdiff_t>(row) * pitch;
  for (int x = 0; x < length; ++x)
    line[x] = color;
}
