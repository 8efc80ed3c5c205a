// A plain copy standing in for the blit primitives until their module is
// part of this branch; only what the modules under test call.
#include "platform/blit.h"

#include <cstring>

namespace {
int simd = 0;
}

void blit_copy(const std::uint8_t* source, int width, int height, int source_pitch, std::uint8_t* destination,
               int destination_pitch) {
  for (int row = 0; row < height; ++row)
    std::memcpy(destination + row * destination_pitch, source + row * source_pitch, width);
}

void mmx_enable(int flag) {
  simd = flag;
}
int mmx_in_use() {
  return simd;
}
