#include "graphics/text_color.h"

// The colour tables are not part of this floor yet: until they are, the
// shadow is drawn in palette index 0 and no blend table can be had, so
// anti-aliased text through the font manager draws nothing.

std::uint8_t text_shadow_color() {
  return 0;
}

const std::uint8_t* text_blend_take(std::uint8_t) {
  return nullptr;
}

void text_blend_give(std::uint8_t) {}
