// PCX decoding. Each row decodes planes x bytes-per-line bytes, stored width
// bytes after the previous row's start, so the padding at the end of a
// decoded row is overwritten by the next row; a run may carry over a row's
// end into the next row.
#include "graphics/pcx.h"

#include <cstring>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/track_memory.h"

namespace {

int le16(const std::uint8_t* p) {
  return p[0] | (p[1] << 8);
}

// The longest run one token gives, and what one plain store writes.
constexpr std::size_t kLongestRun = 0x3F;
constexpr std::size_t kStore = 16;

// Decodes tokens while the row has room for the longest run and the data
// holds a whole token of either kind. A token's kind is not branched on:
// pictures with fine detail mix literals and short runs unpredictably, and
// a mispredicted branch costs more than decoding the token. A run of up to
// 16 is written with one 16-byte store, the rest of which the following
// tokens overwrite.
void decode_within_row(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t*& dest,
                       std::size_t& left) {
  while (left > kLongestRun && end - in >= 2) {
    // run: 1 for a run token (0xC0 and up), 0 for a literal; the value is
    // the byte after a run token, the literal itself otherwise.
    const std::size_t byte = in[0];
    const std::size_t run = (byte + 0x40) >> 8;
    const std::size_t count = 1 + run * ((byte & kLongestRun) - 1);
    const std::uint8_t value = in[run];
    in += 1 + run;
    if (count <= kStore)
      std::memset(dest, value, kStore);
    else
      std::memset(dest, value, count);
    dest += count;
    left -= count;
  }
}

// Decodes `height` rows; false when the data ends first.
bool decode(std::span<const std::uint8_t> data, int width, int height, std::size_t row_bytes,
            std::uint8_t* out) {
  const std::uint8_t* in = data.data();
  const std::uint8_t* const end = in + data.size();
  std::size_t pending = 0; // copies of `value` still to write
  std::uint8_t value = 0;
  for (int row = 0; row < height; ++row) {
    std::uint8_t* dest = out + static_cast<std::size_t>(row) * static_cast<std::size_t>(width);
    std::size_t left = row_bytes;
    while (left > 0) {
      if (pending == 0) {
        decode_within_row(in, end, dest, left);
        if (in == end)
          return false;
        const std::uint8_t byte = *in++;
        if ((byte & 0xC0) != 0xC0) {
          *dest++ = byte;
          --left;
          continue;
        }
        if (in == end)
          return false;
        pending = byte & 0x3F;
        value = *in++;
        if (pending == 0)
          continue; // a run of nothing
      }
      const std::size_t count = pending < left ? pending : left;
      std::memset(dest, value, count);
      dest += count;
      left -= count;
      pending -= count;
    }
  }
  return true;
}

} // namespace

PcxHeader pcx_parse_header(const std::uint8_t* header) {
  return PcxHeader{.version = header[1],
                   .xmin = le16(header + 4),
                   .ymin = le16(header + 6),
                   .xmax = le16(header + 8),
                   .ymax = le16(header + 10),
                   .planes = header[65],
                   .bytes_per_line = le16(header + 66)};
}

std::uint8_t* pcx_load_memory(std::span<const std::uint8_t> file, int* width, int* height,
                              std::uint8_t* palette) {
  if (file.size() < PCX_HEADER_BYTES)
    return nullptr;
  const PcxHeader header = pcx_parse_header(file.data());
  const int w = header.xmax - header.xmin + 1;
  const int h = header.ymax - header.ymin + 1;
  const std::size_t row_bytes =
      static_cast<std::size_t>(header.planes) * static_cast<std::size_t>(header.bytes_per_line);
  // Rows are stored width bytes apart: a decoded row narrower than the
  // picture would leave the buffer shorter than width x height.
  if (w <= 0 || h <= 0 || row_bytes < static_cast<std::size_t>(w))
    return nullptr;
  const std::size_t size = static_cast<std::size_t>(h) * row_bytes;
  if (size > PCX_MAX_DECODED_BYTES)
    return nullptr;
  // One data byte yields at most 63 pixels: data too short for the picture
  // is refused before anything is allocated.
  if ((file.size() - PCX_HEADER_BYTES) * 63 < size)
    return nullptr;
  if (width != nullptr)
    *width = w;
  if (height != nullptr)
    *height = h;

  auto* pixels = static_cast<std::uint8_t*>(track_malloc(size, "pcx", __LINE__));
  if (!decode(file.subspan(PCX_HEADER_BYTES), w, h, row_bytes, pixels)) {
    track_free(pixels, "pcx", __LINE__);
    return nullptr;
  }
  if (header.version == 5 && palette != nullptr && file.size() >= PCX_PALETTE_TAIL_BYTES) {
    const std::uint8_t* tail = file.data() + file.size() - PCX_PALETTE_TAIL_BYTES;
    if (tail[0] == PCX_PALETTE_MARKER)
      std::memcpy(palette, tail + 1, 768);
  }
  return pixels;
}

std::uint8_t* pcx_load(const char* name, int* width, int* height, std::uint8_t* palette) {
  ArchiveFile* stream = name != nullptr ? afile_open(name, "rb") : nullptr;
  if (stream == nullptr)
    return nullptr;
  // Header, the largest run-length data a picture of the limit can need
  // (two bytes per pixel) and the palette: anything longer is refused.
  constexpr long most =
      static_cast<long>(PCX_HEADER_BYTES + 2 * PCX_MAX_DECODED_BYTES + PCX_PALETTE_TAIL_BYTES);
  const long length = afile_length(stream);
  std::uint8_t* result = nullptr;
  if (length >= static_cast<long>(PCX_HEADER_BYTES) && length <= most) {
    auto* image = static_cast<std::uint8_t*>(track_malloc(static_cast<std::size_t>(length), "pcx", __LINE__));
    const std::size_t got = afile_read(image, 1, static_cast<std::size_t>(length), stream);
    if (got == static_cast<std::size_t>(length)) {
      result = pcx_load_memory({image, got}, width, height, palette);
    }
    track_free(image, "pcx", __LINE__);
  }
  afile_close(stream);
  return result;
}
