/*
 * Builds an 8-bit Windows bitmap file in memory. It writes the 14-byte file header, then the
 * information header and colour table shared with icons (le_bytes.h), then the pixel rows from
 * last to first, each padded with zeros to a multiple of 4 bytes.
 */
#include "tools/imaging/bmp_output.h"

#include "tools/imaging/le_bytes.h"

std::vector<std::uint8_t> bmp_encode(int width, int height, const std::uint8_t* pixels,
                                     const std::uint8_t* palette) {
  const int stride = bmp_row_bytes(width);
  const std::uint32_t image_bytes = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(height);
  // The pixels start after 14 + 40 + 1024 = 1078 bytes of headers and table, and the file size
  // field is that plus the padded rows.
  const std::uint32_t offset = BMP_FILE_HEADER_BYTES + BMP_INFO_HEADER_BYTES + BMP_COLOUR_TABLE_BYTES;
  std::vector<std::uint8_t> out;
  out.reserve(offset + image_bytes);
  out.push_back('B');
  out.push_back('M');
  put_le32(out, offset + image_bytes);
  put_le32(out, 0); // two reserved words
  put_le32(out, offset);
  put_bitmap_info(out, width, height, 8, image_bytes);
  put_colour_table(out, palette);
  // For a width of 5, the stride is 8, so each stored row carries 3 zero bytes after its 5
  // indices.
  for (int row = height - 1; row >= 0; --row) {
    const std::uint8_t* line = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
    out.insert(out.end(), line, line + width);
    out.insert(out.end(), static_cast<std::size_t>(stride - width), 0);
  }
  return out;
}
