// The sample disc's installer pictures, painted in true colour: the three
// screen backgrounds, the mouse pointer, the two progress-bar pictures, and
// the sheet their shared palette is quantised from.
#pragma once

#include <string>
#include <vector>

#include "tools/painting/canvas.h"

struct ArtFonts {
  std::string title;     // the game's name (a bold serif)
  std::string publisher; // the publisher's name (a bold sans)
};

struct Picture {
  std::string name; // file name without the extension
  Canvas canvas;
};

// Size of the progress-bar pictures.
constexpr int BAR_WIDTH = 400;
constexpr int BAR_HEIGHT = 20;

// All pictures, the palette sheet last ("palette"). False with `error`
// set when a font cannot be read.
bool make_pictures(const ArtFonts& fonts, std::vector<Picture>& pictures, std::string& error);
