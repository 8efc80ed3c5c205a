// Windows bitmaps of 8 bits per pixel with their colour table, and icons
// whose first picture is such a bitmap (its mask shown as index 0), as the
// autorun menu uses them.
#include <cstddef>
#include <cstdint>

#include "tools/gfxview/renderer.h"

namespace {

// Reads a little-endian value. The caller must already know that the bytes from at to at + 3 lie
// inside the vector.
std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t le16(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

// The information header at `info`, its colour table and pixels; an icon
// stores twice its height and a mask after the pixels.
bool render_dib(const std::vector<std::uint8_t>& bytes, std::size_t info, std::size_t pixels_at, bool icon,
                Canvas& canvas, std::string& error) {
  // The header size field must be at least 40. Larger headers are accepted, and the colour table
  // starts after them.
  if (info + 40 > bytes.size() || le32(bytes, info) < 40) {
    error = "no 40-byte information header";
    return false;
  }
  const auto width = static_cast<std::int32_t>(le32(bytes, info + 4));
  auto height = static_cast<std::int32_t>(le32(bytes, info + 8));
  // An icon's stored height counts the pixel rows and the mask rows together.
  if (icon) {
    height /= 2;
  }
  // Offset 14 holds the bits per pixel and offset 16 the compression; only 8 and 0 pass.
  if (le16(bytes, info + 14) != 8 || le32(bytes, info + 16) != 0) {
    error = "only uncompressed pictures of 8 bits per pixel are shown";
    return false;
  }
  // Negative heights, which mean top-down rows, are refused along with zero sizes and sizes over
  // 8192.
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
    error = "a picture size out of range";
    return false;
  }
  std::uint32_t colours = le32(bytes, info + 32);
  // A count of zero or over 256 colours means a full table of 256.
  colours = colours == 0 || colours > 256 ? 256 : colours;
  const std::size_t table = info + le32(bytes, info);
  // Pixel rows are padded to four bytes, so a width of 5 takes 8 bytes per row.
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) & ~std::size_t{3};
  // Icons pass 0, so their pixels start right after the colour table.
  if (pixels_at == 0) {
    pixels_at = table + 4 * colours;
  }
  // Mask rows hold one bit per pixel, padded to 32 bits: width 5 takes 4 bytes and width 33 takes
  // 8.
  const std::size_t mask_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t end = pixels_at + stride * static_cast<std::size_t>(height) +
                          (icon ? mask_stride * static_cast<std::size_t>(height) : 0);
  if (table + 4 * colours > bytes.size() || end > bytes.size()) {
    error = "the file is shorter than its header says";
    return false;
  }
  // Table entries are stored as blue, green, red, reserved, while the canvas palette is red,
  // green, blue.
  for (std::uint32_t i = 0; i < colours; ++i) {
    canvas.palette[3 * i] = bytes[table + 4 * i + 2];
    canvas.palette[3 * i + 1] = bytes[table + 4 * i + 1];
    canvas.palette[3 * i + 2] = bytes[table + 4 * i];
  }
  canvas.resize(width, height, 0);
  const std::size_t mask_at = pixels_at + stride * static_cast<std::size_t>(height);
  // Stored rows run bottom-up, so canvas row 0 reads the last stored row.
  for (int y = 0; y < height; ++y) {
    const std::size_t stored = static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      // A set mask bit, with the most significant bit leftmost, shows as index 0.
      const bool masked = icon && (bytes[mask_at + stored * mask_stride + static_cast<std::size_t>(x / 8)] &
                                   (0x80 >> (x % 8))) != 0;
      canvas.pixels[static_cast<std::size_t>(y) * width + x] =
          masked ? 0 : bytes[pixels_at + stored * stride + static_cast<std::size_t>(x)];
    }
  }
  return true;
}

bool is_icon(const std::vector<std::uint8_t>& bytes) {
  // Checks for an icon directory: reserved 0, type 1 and at least one image. The 22 bytes cover
  // the 6-byte header and the first 16-byte entry, whose image offset sits at byte 18.
  return bytes.size() >= 22 && le16(bytes, 0) == 0 && le16(bytes, 2) == 1 && le16(bytes, 4) >= 1;
}

bool accepts(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // Files are accepted by name or by content, so a bitmap without its extension is still
  // recognised.
  return name_ends_with(path, ".bmp") || name_ends_with(path, ".ico") ||
         (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') || is_icon(bytes);
}

bool render(const std::vector<std::uint8_t>& bytes, Canvas& canvas, std::string& error) {
  if (bytes.size() >= 14 && bytes[0] == 'B' && bytes[1] == 'M') {
    const std::uint32_t offset = le32(bytes, 10);
    // 54 is the 14-byte file header plus the 40-byte information header.
    if (offset < 54 || offset > bytes.size()) {
      error = "a pixel offset outside the file";
      return false;
    }
    return render_dib(bytes, 14, offset, false, canvas, error);
  }
  if (is_icon(bytes)) {
    return render_dib(bytes, le32(bytes, 18), 0, true, canvas, error);
  }
  error = "neither a bitmap (\"BM\") nor an icon";
  return false;
}

} // namespace

const GfxRenderer gfx_render_bmp{.kind = "Windows bitmap or icon",
                                 .accepts = accepts,
                                 .render = render,
                                 .help = "*.bmp *.ico  an 8-bit bitmap, or an icon's first 8-bit picture"};
