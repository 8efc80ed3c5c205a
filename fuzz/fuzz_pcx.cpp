// Loads arbitrary bytes as a PCX file and checks the pixels against a plain
// byte-at-a-time decoder written from the format: same size, same pixels,
// the palette taken only from a version-5 file's marked tail.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/track_memory.h"
#include "graphics/pcx.h"

namespace {

// Returns false when the data ends before the last row.
bool reference_decode(const std::uint8_t* data, std::size_t size, int width, int height,
                      std::size_t row_bytes, std::vector<std::uint8_t>& out) {
  // A run count has six bits, so each input byte yields at most 63 output bytes; data too short to
  // fill every row even at that rate is refused before the output is allocated. For example, 10
  // bytes can give at most 630.
  if (size * 63 < static_cast<std::size_t>(height) * row_bytes)
    return false; // cannot fill the rows
  out.assign(static_cast<std::size_t>(height) * row_bytes, 0);
  std::size_t at = 0, pending = 0;
  std::uint8_t value = 0;
  for (int row = 0; row < height; ++row) {
    for (std::size_t x = 0; x < row_bytes; ++x) {
      // A run byte of 0xC0 sets pending to 0, so the loop reads on and zero-length runs add
      // nothing.
      while (pending == 0) {
        if (at >= size)
          return false;
        const std::uint8_t byte = data[at++];
        if ((byte & 0xC0) != 0xC0) {
          pending = 1;
          value = byte;
        } else {
          if (at >= size)
            return false;
          pending = byte & 0x3F;
          value = data[at++];
        }
      }
      out[static_cast<std::size_t>(row) * width + x] = value;
      --pending;
    }
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t palette[768];
  // A fill byte in every slot shows afterwards which entries the loader wrote.
  std::memset(palette, 0x5A, sizeof palette);
  int width = -1, height = -1;
  std::uint8_t* pixels = pcx_load_memory({data, size}, &width, &height, palette);
  bool expect_loaded = false;
  std::vector<std::uint8_t> expected;
  if (size >= PCX_HEADER_BYTES) {
    const PcxHeader h = pcx_parse_header(data);
    const long w = h.xmax - h.xmin + 1, ht = h.ymax - h.ymin + 1;
    const std::size_t row_bytes =
        static_cast<std::size_t>(h.planes) * static_cast<std::size_t>(h.bytes_per_line);
    // Only a positive size, rows at least as wide as the picture and a decoded size within the
    // limit can load; any other header leaves expect_loaded false.
    if (w > 0 && ht > 0 && row_bytes >= static_cast<std::size_t>(w) &&
        static_cast<std::size_t>(ht) * row_bytes <= PCX_MAX_DECODED_BYTES) {
      expect_loaded = reference_decode(data + PCX_HEADER_BYTES, size - PCX_HEADER_BYTES, static_cast<int>(w),
                                       static_cast<int>(ht), row_bytes, expected);
      if (expect_loaded && (width != w || height != ht))
        std::abort();
    }
  }
  // The loader must succeed exactly when the reference decoder filled every row.
  if ((pixels != nullptr) != expect_loaded)
    std::abort();
  if (pixels == nullptr) {
    // A failed load must not touch the palette.
    for (const std::uint8_t byte : palette) {
      if (byte != 0x5A)
        std::abort();
    }
    return 0;
  }
  if (std::memcmp(pixels, expected.data(), static_cast<std::size_t>(width) * height) != 0)
    std::abort();
  // Byte 1 is the version; a palette is expected only when the byte 769 from the end is the marker
  // 12, with the 768 bytes after it copied as they stand.
  const bool has_palette = data[1] == 5 && size >= PCX_PALETTE_TAIL_BYTES && data[size - 769] == 12;
  for (int i = 0; i < 768; ++i) {
    if (palette[i] != (has_palette ? data[size - 768 + i] : 0x5A))
      std::abort();
  }
  track_free(pixels, "fuzz", __LINE__);
  return 0;
}
