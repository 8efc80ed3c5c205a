/*
 * Decodes BMP and icon images held whole in memory into palette-index pictures or RGBA icons.
 * Every field is read little-endian through u16, u32 and s32, and each offset is checked against
 * the span before use. Both parsers share dib_header for the info header, and row_bytes and
 * index_at for the row layout. archive_member_bytes reads a whole database member and the
 * load_archive functions pass it to the parsers. picture_map_to can then remap a loaded picture
 * onto a shared palette.
 */
#include "autorun/picture.h"

#include <limits>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"

namespace {

constexpr std::size_t FILE_HEADER = 14;
constexpr std::uint32_t INFO_HEADER = 40;

std::uint32_t u16(std::span<const std::uint8_t> b, std::size_t at) {
  // The low byte comes first, so the bytes 0x34 0x12 read as 0x1234.
  return b[at] | static_cast<std::uint32_t>(b[at + 1]) << 8;
}
std::uint32_t u32(std::span<const std::uint8_t> b, std::size_t at) {
  return u16(b, at) | u16(b, at + 2) << 16;
}
std::int32_t s32(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::int32_t>(u32(b, at));
}

// Bytes of one row of `width` pixels at `bits` per pixel, padded to 4.
std::size_t row_bytes(int width, int bits) {
  // Bits are rounded up to a multiple of 32, then turned into bytes. For example, width 10 at 4
  // bits is 40 bits, which becomes 64 bits, or 8 bytes.
  return (static_cast<std::size_t>(width) * bits + 31) / 32 * 4;
}

// The index of pixel x in a row of 1, 4 or 8 bits per pixel.
std::uint8_t index_at(const std::uint8_t* row, int x, int bits) {
  switch (bits) {
  case 1:
    // 1-bit pixels are stored most significant bit first, so x 0 is bit 7 of byte 0. 4-bit pixels
    // put even x in the high nibble.
    return (row[x / 8] >> (7 - x % 8)) & 1;
  case 4:
    return (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
  default:
    return row[x];
  }
}

// The header of a DIB at `at`: its size, dimensions and depth, checked.
struct DibHeader {
  std::uint32_t size;
  int width;
  int height; // as stored, may be negative
  int bits;
  std::uint32_t compression;
  std::uint32_t colours_used;
};

std::optional<DibHeader> dib_header(std::span<const std::uint8_t> b, std::size_t at) {
  // Checking by subtraction keeps at + INFO_HEADER from overflowing. The 40-byte minimum covers
  // every field read below.
  if (at > b.size() || b.size() - at < INFO_HEADER) {
    return std::nullopt;
  }
  DibHeader h{u32(b, at),      s32(b, at + 4), s32(b, at + 8), static_cast<int>(u16(b, at + 14)),
              u32(b, at + 16), u32(b, at + 32)};
  // The stored header size must fit in the span, because the colour table starts right after it. A
  // plane count other than 1 is refused.
  if (h.size < INFO_HEADER || h.size > b.size() - at || u16(b, at + 12) != 1) {
    return std::nullopt;
  }
  return h;
}

} // namespace

std::optional<Picture> bmp_parse(std::span<const std::uint8_t> b) {
  if (b.size() < FILE_HEADER || b[0] != 'B' || b[1] != 'M') {
    return std::nullopt;
  }
  const auto h = dib_header(b, FILE_HEADER);
  if (!h || h->compression != 0 || (h->bits != 1 && h->bits != 4 && h->bits != 8)) {
    return std::nullopt;
  }
  const bool top_down = h->height < 0;
  // A negative height marks top-down rows. Limiting both signs to PICTURE_MAX_SIDE also keeps the
  // negation below from overflowing.
  if (h->width <= 0 || h->width > PICTURE_MAX_SIDE || h->height == 0 || h->height < -PICTURE_MAX_SIDE ||
      h->height > PICTURE_MAX_SIDE) {
    return std::nullopt;
  }
  const int height = top_down ? -h->height : h->height;
  const std::uint32_t full_table = 1u << h->bits;
  // A table shorter than the depth allows is as long as biClrUsed says.
  const std::uint32_t colours =
      h->colours_used != 0 && h->colours_used <= full_table ? h->colours_used : full_table;
  const std::size_t table = FILE_HEADER + h->size;
  // Table entries are 4 bytes each. An 8-bit file with a 40-byte header has its table at 54 and
  // its rows at 54 + 1024 = 1078.
  const std::size_t data = table + 4 * static_cast<std::size_t>(colours);
  const std::size_t stride = row_bytes(h->width, h->bits);
  // Dividing the remaining bytes by the stride checks that every row fits without a multiplication
  // that could overflow. The stride is at least 4, since width and bits are positive.
  if (data > b.size() || (b.size() - data) / stride < static_cast<std::size_t>(height)) {
    return std::nullopt;
  }
  Picture picture;
  picture.width = h->width;
  picture.height = height;
  picture.colours = static_cast<int>(colours);
  // The file stores blue, green, red, while the palette holds red, green, blue, so the bytes are
  // swapped.
  for (std::uint32_t i = 0; i < colours; ++i) {
    picture.palette[3 * i] = b[table + 4 * i + 2];
    picture.palette[3 * i + 1] = b[table + 4 * i + 1];
    picture.palette[3 * i + 2] = b[table + 4 * i];
  }
  picture.pixels.resize(static_cast<std::size_t>(h->width) * height);
  for (int y = 0; y < height; ++y) {
    // Bottom-up files store the top row last, so output row y reads stored row height - 1 - y.
    const int stored = top_down ? y : height - 1 - y;
    const std::uint8_t* row = b.data() + data + stride * stored;
    for (int x = 0; x < h->width; ++x) {
      std::uint8_t index = index_at(row, x, h->bits);
      // An index past the table is shown as the table's first colour.
      picture.pixels[static_cast<std::size_t>(y) * h->width + x] = index < colours ? index : 0;
    }
  }
  return picture;
}

std::optional<std::vector<std::uint8_t>> archive_member_bytes(const char* member) {
  ArchiveFile* stream = afile_open(member, "rb");
  if (stream == nullptr) {
    return std::nullopt;
  }
  // A negative length counts as failure. A zero-length member gives an empty vector without a
  // read.
  const long length = afile_length(stream);
  std::optional<std::vector<std::uint8_t>> bytes;
  if (length >= 0) {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(length));
    // A short read leaves bytes empty, so a partial member is never returned.
    if (data.empty() || afile_read(data.data(), 1, data.size(), stream) == data.size()) {
      bytes = std::move(data);
    }
  }
  afile_close(stream);
  return bytes;
}

std::optional<Picture> load_archive_bitmap(const char* member) {
  const auto bytes = archive_member_bytes(member);
  return bytes ? bmp_parse(*bytes) : std::nullopt;
}

void picture_map_to(Picture& picture, const std::uint8_t* palette) {
  // Maps each index of the picture's own table to a palette entry. Indices at or past colours stay
  // mapped to 0.
  std::array<std::uint8_t, 256> to{};
  for (int i = 0; i < picture.colours; ++i) {
    int best = 0;
    long best_distance = std::numeric_limits<long>::max();
    // The distance is squared RGB. The scan stops at an exact match, and on a tie the lower
    // palette index is kept, because only a strictly smaller distance replaces best.
    for (int p = 0; p < 256 && best_distance != 0; ++p) {
      long distance = 0;
      for (int c = 0; c < 3; ++c) {
        const long d = static_cast<long>(picture.palette[3 * i + c]) - palette[3 * p + c];
        distance += d * d;
      }
      if (distance < best_distance) {
        best_distance = distance;
        best = p;
      }
    }
    to[i] = static_cast<std::uint8_t>(best);
  }
  for (std::uint8_t& pixel : picture.pixels) {
    pixel = to[pixel];
  }
  // After remapping, the picture carries the full 256-entry target palette.
  std::copy_n(palette, 768, picture.palette.begin());
  picture.colours = 256;
}

std::optional<Icon> icon_parse(std::span<const std::uint8_t> b) {
  // The header must hold reserved 0, type 1, at least one image, and room for the first 16-byte
  // directory entry.
  if (b.size() < 6 || u16(b, 0) != 0 || u16(b, 2) != 1 || u16(b, 4) == 0 || b.size() < 6 + 16) {
    return std::nullopt;
  }
  // Bytes 8 and 12 of the first directory entry give that image's size and offset.
  const std::uint32_t size = u32(b, 6 + 8);
  const std::uint32_t offset = u32(b, 6 + 12);
  if (offset > b.size() || size > b.size() - offset) {
    return std::nullopt;
  }
  const std::span<const std::uint8_t> image = b.subspan(offset, size);
  const auto h = dib_header(image, 0);
  // The stored height counts the colour rows and the mask rows together, so it must be even. A
  // stored 64 gives a 32-pixel icon.
  if (!h || h->compression != 0 || h->width <= 0 || h->width > 256 || h->height <= 0 || h->height % 2 != 0 ||
      h->height / 2 > 256) {
    return std::nullopt;
  }
  const int bits = h->bits;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
    return std::nullopt;
  }
  const int width = h->width;
  const int height = h->height / 2;
  // 24-bit and 32-bit images have no colour table.
  const std::uint32_t colours = bits > 8                                                  ? 0
                                : h->colours_used != 0 && h->colours_used <= (1u << bits) ? h->colours_used
                                                                                          : 1u << bits;
  const std::size_t table = h->size;
  const std::size_t xor_start = table + 4 * static_cast<std::size_t>(colours);
  const std::size_t xor_stride = row_bytes(width, bits);
  const std::size_t and_stride = row_bytes(width, 1);
  // Each row has a colour row and a 1-bit mask row, both padded to 4 bytes. A 32x32 4-bit icon
  // needs (16 + 4) x 32 = 640 bytes after its table.
  const std::size_t need = xor_start + (xor_stride + and_stride) * static_cast<std::size_t>(height);
  if (need > image.size()) {
    return std::nullopt;
  }
  const std::size_t and_start = xor_start + xor_stride * height;
  Icon icon;
  icon.width = width;
  icon.height = height;
  icon.rgba.resize(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = image.data() + xor_start + xor_stride * (height - 1 - y);
    const std::uint8_t* mask = image.data() + and_start + and_stride * (height - 1 - y);
    for (int x = 0; x < width; ++x) {
      std::uint8_t* out = &icon.rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      // A set mask bit makes the pixel transparent. A 32-bit image replaces this with its own
      // alpha byte.
      std::uint8_t alpha = index_at(mask, x, 1) ? 0 : 255;
      if (bits <= 8) {
        const std::uint32_t i = index_at(row, x, bits);
        // An index past the table leaves the colour bytes at the zeros that resize gave them.
        if (i < colours) {
          out[0] = image[table + 4 * i + 2];
          out[1] = image[table + 4 * i + 1];
          out[2] = image[table + 4 * i];
        }
      } else {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * (bits / 8);
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        if (bits == 32) {
          alpha = p[3];
        }
      }
      out[3] = alpha;
    }
  }
  return icon;
}

std::optional<Icon> load_archive_icon(const char* member) {
  const auto bytes = archive_member_bytes(member);
  return bytes ? icon_parse(*bytes) : std::nullopt;
}
