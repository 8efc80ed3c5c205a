/*
 * Builds an icon file in memory holding one 8-bit image. The image follows the 22-byte directory
 * directly, so the entry's offset is ICO_DIRECTORY_BYTES. The image is bitmap-style data:
 * information header, colour table, padded colour rows and then padded 1-bit mask rows, both from
 * the bottom row up.
 */
#include "tools/imaging/ico_output.h"

#include "tools/imaging/bmp_output.h"
#include "tools/imaging/le_bytes.h"

std::vector<std::uint8_t> ico_encode(int width, int height, const std::uint8_t* pixels,
                                     const std::uint8_t* transparent, const std::uint8_t* palette) {
  const int stride = bmp_row_bytes(width);
  const int mask_stride = ico_mask_row_bytes(width);
  const std::uint32_t colour_bytes = static_cast<std::uint32_t>(stride * height);
  const std::uint32_t mask_bytes = static_cast<std::uint32_t>(mask_stride * height);
  // For a 32 x 32 icon: 40 + 1024 + 32 * 32 colour bytes + 4 * 32 mask bytes = 2216 bytes.
  const std::uint32_t image_bytes =
      BMP_INFO_HEADER_BYTES + BMP_COLOUR_TABLE_BYTES + colour_bytes + mask_bytes;

  std::vector<std::uint8_t> out;
  put_le16(out, 0); // reserved
  put_le16(out, 1); // icon
  put_le16(out, 1); // one image
  // Only the low byte is stored, so a size of 256 is written as 0.
  out.push_back(static_cast<std::uint8_t>(width & 0xFF));
  out.push_back(static_cast<std::uint8_t>(height & 0xFF));
  out.push_back(0); // 256 colours
  out.push_back(0); // reserved
  put_le16(out, 1); // planes
  put_le16(out, 8); // bits per pixel
  put_le32(out, image_bytes);
  put_le32(out, ICO_DIRECTORY_BYTES);

  // The stored height is doubled because the image holds the colour rows and the mask rows one
  // after the other.
  put_bitmap_info(out, width, 2 * height, 8, colour_bytes + mask_bytes);
  put_colour_table(out, palette);
  for (int row = height - 1; row >= 0; --row) {
    const std::uint8_t* line = pixels + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
    out.insert(out.end(), line, line + width);
    out.insert(out.end(), static_cast<std::size_t>(stride - width), 0);
  }
  // Pixel x sets bit 7 - x % 8 of byte x / 8. For example, x = 10 sets 0x20 in byte 1. Each row is
  // zero-filled first, so padding and opaque pixels stay 0.
  for (int row = height - 1; row >= 0; --row) {
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(mask_stride), 0);
    for (int x = 0; x < width; ++x) {
      if (transparent[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + x] != 0) {
        bits[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
    }
    out.insert(out.end(), bits.begin(), bits.end());
  }
  return out;
}
