#include "foundation/lzss.h"

#include <array>
#include <cstring>

#include "os/file.h"

// The output buffer doubles as the dictionary. Output byte i sits at ring
// position (4078 + i) mod 4096, so a reference to ring position p made at
// output index i reads the byte written d = (r - p) mod 4096 bytes earlier
// (d = 0 means the byte about to be overwritten, 4096 bytes back). Bytes from
// before the start of the output are the initial spaces. This is exactly the
// ring's behaviour, without storing every byte twice.
//
// The whole ring, positions 4078-4095 included, counts as spaces at the
// start, so that a reference into the part a valid stream has not yet
// written still decodes the same way on every call.

namespace {

constexpr std::size_t kInputSize = 1024;
// A flag byte and eight references: the most one group can take.
constexpr std::size_t kLargestGroup = 17;
// The most one group can produce.
constexpr std::size_t kLargestOutput = 8 * LZSS_MAX_MATCH;
constexpr std::uint8_t kSpace = 0x20;

// The slack after the input lets a whole group copy a full-length match's
// worth of bytes from any buffered position.
std::array<std::uint8_t, kInputSize + LZSS_MAX_MATCH> input_buffer;

struct FileSource {
  os::File& file;
  std::size_t read(std::uint8_t* to, std::size_t count) { return os::file_read(to, 1, count, file); }
};

struct MemorySource {
  std::span<const std::uint8_t> bytes;
  std::size_t read(std::uint8_t* to, std::size_t count) {
    std::memcpy(to, bytes.data(), count);
    bytes = bytes.subspan(count);
    return count;
  }
};

// Buffered packed input: `pos`..`end` is buffered, `unread` bytes of the
// stream are still in the source.
template <typename Source> struct Input {
  Source& source;
  std::size_t unread;
  std::size_t pos = 0;
  std::size_t end = 0;

  // Keeps at least one whole group buffered while the stream has one.
  void top_up() {
    if (end - pos >= kLargestGroup || unread == 0)
      return;
    const std::size_t left = end - pos;
    std::memmove(input_buffer.data(), input_buffer.data() + pos, left);
    pos = 0;
    end = left;
    const std::size_t want = std::min(kInputSize - left, unread);
    const std::size_t got = source.read(input_buffer.data() + end, want);
    end += got;
    // A source that ends early ends the stream there.
    unread = got < want ? 0 : unread - got;
  }
  std::size_t left() const { return end - pos + unread; }
};

// How far back the reference b0 b1 made at output index `out` reads:
// 1 to 4096.
inline std::size_t reference_distance(std::size_t out, std::size_t b0, std::size_t b1) {
  const std::size_t p = b0 | ((b1 & 0xF0) << 4);
  const std::size_t r = (LZSS_RING_START + out) & (LZSS_RING_SIZE - 1);
  return ((r - p - 1) & (LZSS_RING_SIZE - 1)) + 1;
}

inline void copy_reference(std::uint8_t* dest, std::size_t out, std::size_t b0, std::size_t b1,
                           std::size_t n) {
  const std::size_t d = reference_distance(out, b0, b1);
  std::uint8_t* to = dest + out;
  if (d <= out) {
    const std::uint8_t* from = to - d;
    if (d >= n) {
      std::memcpy(to, from, n);
    } else {
      for (std::size_t k = 0; k < n; ++k)
        to[k] = from[k];
    }
    return;
  }
  // Starts in the initial spaces and may run on into the output.
  for (std::size_t k = 0; k < n; ++k)
    to[k] = out + k >= d ? dest[out + k - d] : kSpace;
}

template <typename Source>
std::size_t unpack(Source& source, std::uint8_t* dest, std::size_t packed_length, std::size_t capacity) {
  Input<Source> in{source, packed_length};
  const std::uint8_t* buf = input_buffer.data();
  std::size_t out = 0;
  for (;;) {
    in.top_up();
    if (in.left() == 0)
      return out;
    if (in.left() > kLargestGroup - 1 && capacity - out >= kLargestOutput) {
      // A whole group is buffered and fits: no per-token checks. A literal
      // and a reference to earlier output at least a full match back are
      // the same move of a full match's length, from the input or from the
      // output, of which the token's own length counts; the rest is
      // overwritten by what follows. Telling them apart by a branch would
      // cost more than the token: real streams mix them unpredictably.
      unsigned flags = buf[in.pos++];
      for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
        const std::size_t literal = flags & 1;
        const std::size_t b0 = buf[in.pos];
        const std::size_t b1 = buf[in.pos + 1];
        const std::size_t n = literal + (1 - literal) * ((b1 & 0x0F) + LZSS_MIN_MATCH);
        const std::size_t back = (1 - literal) * reference_distance(out, b0, b1);
        if (back > out || (literal == 0 && back < LZSS_MAX_MATCH)) {
          // From the initial spaces, or overlapping the bytes it makes.
          copy_reference(dest, out, b0, b1, n);
        } else {
          const std::uint8_t* from = literal != 0 ? buf + in.pos : dest + (out - back);
          std::memcpy(dest + out, from, LZSS_MAX_MATCH);
        }
        in.pos += 2 - literal;
        out += n;
      }
      continue;
    }
    // The tail of the stream or of the capacity: check every token.
    if (out == capacity)
      return out;
    unsigned flags = buf[in.pos++];
    for (int bit = 0; bit < 8; ++bit, flags >>= 1) {
      if (in.pos == in.end)
        return out;
      if (flags & 1) {
        if (out == capacity)
          return out;
        dest[out++] = buf[in.pos++];
      } else {
        if (in.end - in.pos < 2)
          return out;
        const std::size_t b0 = buf[in.pos];
        const std::size_t b1 = buf[in.pos + 1];
        in.pos += 2;
        const std::size_t n = std::min((b1 & 0x0F) + LZSS_MIN_MATCH, capacity - out);
        copy_reference(dest, out, b0, b1, n);
        out += n;
        if (out == capacity)
          return out;
      }
    }
  }
}

} // namespace

std::size_t lzss_unpack(os::File& file, std::uint8_t* dest, std::size_t packed_length, std::size_t capacity) {
  FileSource source{file};
  return unpack(source, dest, packed_length, capacity);
}

std::size_t lzss_unpack_memory(std::span<const std::uint8_t> packed, std::uint8_t* dest,
                               std::size_t capacity) {
  MemorySource source{packed};
  return unpack(source, dest, packed.size(), capacity);
}
