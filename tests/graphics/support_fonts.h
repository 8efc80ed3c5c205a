// Font files written byte by byte from readable glyph pictures, and a
// throw-away machine whose C:\ is the archive layer's patches path, so that
// "font%d.fon" and "font%d.aaf" are found there.
#pragma once

#include "common/temp_prefix.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// A glyph as rows of text. Bitmap fonts: '#' set, anything else clear.
// Anti-aliased fonts: '.' is level 0, '1'..'9' and 'a'..'f' levels 1..15.
using Picture = std::vector<std::string>;

struct BitmapSource {
  std::int32_t height;
  std::int32_t spacing;
  std::int32_t count;            // glyph count N
  std::map<int, Picture> glyphs; // others: width 0
};
// Each glyph's bitmap right after the previous one, in code order.
Bytes encode_fon(const BitmapSource& font);

struct AaSource {
  std::uint16_t glyph_height;
  std::uint16_t spacing;
  std::uint16_t space_width;
  std::uint16_t line_gap;
  std::map<int, Picture> glyphs; // others: 0 x 0
};
Bytes encode_aaf(const AaSource& font);
int aa_level(char c);

void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value);
void put_be16(Bytes& bytes, std::size_t at, std::uint16_t value);
void put_be32(Bytes& bytes, std::size_t at, std::uint32_t value);

// A temporary machine plus an archive database without archive file whose
// patches path is C:\.
class FontFiles {
public:
  FontFiles();
  ~FontFiles();
  void put(const std::string& name, const Bytes& bytes) const;

private:
  TempPrefix machine_;
  int database_ = -1;
};

} // namespace test_support
