/*
 * Serialises glyph pictures into the bitmap and anti-aliased font byte layouts that the font
 * loaders read. FontFiles pairs a temporary machine with an archive database, so that put places
 * those bytes where the loaders look. The database is opened in the constructor and closed in the
 * destructor.
 */
#include "graphics/support_fonts.h"

#include "foundation/archive.h"

#include <gtest/gtest.h>

namespace test_support {

void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

void put_be16(Bytes& bytes, std::size_t at, std::uint16_t value) {
  bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
  bytes.at(at + 1) = static_cast<std::uint8_t>(value);
}

void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes.at(at + i) = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

Bytes encode_fon(const BitmapSource& font) {
  // A 20-byte header comes first, then an 8-byte width-and-offset entry per character, and the
  // bitmaps are appended after them. Offsets count from the first bitmap, so with 100 characters
  // the data starts at byte 820.
  Bytes bytes(20 + 8 * static_cast<std::size_t>(font.count), 0);
  put_le32(bytes, 0, static_cast<std::uint32_t>(font.count));
  put_le32(bytes, 4, static_cast<std::uint32_t>(font.height));
  put_le32(bytes, 8, static_cast<std::uint32_t>(font.spacing));
  std::uint32_t offset = 0;
  for (int c = 0; c < font.count; ++c) {
    const auto found = font.glyphs.find(c);
    // Characters missing from the map get width 0: they add no bytes, the offset stays unchanged,
    // and the x loop never dereferences found.
    const std::size_t width = found == font.glyphs.end() ? 0 : found->second.at(0).size();
    put_le32(bytes, 20 + 8 * c, static_cast<std::uint32_t>(width));
    put_le32(bytes, 24 + 8 * c, offset);
    // Rows are padded to whole bytes, with the leftmost pixel in the high bit. Width 9 gives
    // stride 2, so a 5-row 'W' takes 10 bytes.
    const std::size_t stride = (width + 7) / 8;
    for (int y = 0; y < font.height; ++y) {
      Bytes row(stride, 0);
      for (std::size_t x = 0; x < width; ++x)
        if (found->second.at(y).at(x) == '#')
          row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      bytes.insert(bytes.end(), row.begin(), row.end());
    }
    offset += static_cast<std::uint32_t>(stride * font.height);
  }
  return bytes;
}

int aa_level(char c) {
  if (c >= '1' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return 0;
}

Bytes encode_aaf(const AaSource& font) {
  // 2060 is the 12-byte header plus 256 entries of 8 bytes; one byte per pixel follows.
  Bytes bytes(2060, 0);
  bytes[0] = 'A';
  bytes[1] = 'A';
  bytes[2] = 'F';
  bytes[3] = 'F';
  put_be16(bytes, 4, font.glyph_height);
  put_be16(bytes, 6, font.spacing);
  put_be16(bytes, 8, font.space_width);
  put_be16(bytes, 10, font.line_gap);
  // The map yields codes in ascending order, so each offset (the pixel bytes appended so far)
  // follows code order: ' ' at 0, then '-' at 5.
  for (const auto& [code, picture] : font.glyphs) {
    const std::size_t at = 12 + 8 * static_cast<std::size_t>(code);
    put_be16(bytes, at, static_cast<std::uint16_t>(picture.at(0).size()));
    put_be16(bytes, at + 2, static_cast<std::uint16_t>(picture.size()));
    put_be32(bytes, at + 4, static_cast<std::uint32_t>(bytes.size() - 2060));
    for (const std::string& row : picture)
      for (char c : row)
        bytes.push_back(static_cast<std::uint8_t>(aa_level(c)));
  }
  return bytes;
}

FontFiles::FontFiles() {
  // A negative handle is reported as a test failure, but construction still finishes; the
  // destructor closes only a valid handle.
  database_ = arc_open(nullptr, nullptr, "C:\\");
  EXPECT_GE(database_, 0);
}

FontFiles::~FontFiles() {
  if (database_ >= 0)
    arc_close(database_);
}

void FontFiles::put(const std::string& name, const Bytes& bytes) const {
  machine_.write(name, std::string(bytes.begin(), bytes.end()));
}

} // namespace test_support
