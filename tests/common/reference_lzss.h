// A plain, unoptimised LZSS decoder written straight from the stream format:
// a 4096-byte ring of spaces, write position 4078, flag bits from the least
// significant up (1 = literal byte, 0 = two-byte reference). Tests use it as
// an independent check of the production decoder and of the packer's output.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace test_support {

inline std::vector<std::uint8_t> reference_lzss_decode(std::span<const std::uint8_t> in,
                                                       std::size_t capacity) {
  std::array<std::uint8_t, 4096> ring;
  ring.fill(' ');
  std::size_t r = 4078;
  std::vector<std::uint8_t> out;
  std::size_t i = 0;
  auto put = [&](std::uint8_t c) {
    out.push_back(c);
    ring[r] = c;
    r = (r + 1) % 4096;
  };
  while (i < in.size()) {
    const unsigned flags = in[i++];
    for (int bit = 0; bit < 8; ++bit) {
      if (i >= in.size() || out.size() == capacity)
        return out;
      if ((flags >> bit) & 1) {
        put(in[i++]);
        continue;
      }
      if (i + 1 >= in.size())
        return out;
      const std::size_t p = in[i] + 256 * (in[i + 1] >> 4);
      const std::size_t n = (in[i + 1] & 0x0F) + 3;
      i += 2;
      for (std::size_t k = 0; k < n && out.size() < capacity; ++k)
        put(ring[(p + k) % 4096]);
    }
  }
  return out;
}

} // namespace test_support
