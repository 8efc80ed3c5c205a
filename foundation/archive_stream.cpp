/*
 * Reads members of an archive database through stdio-like calls and forwards plain-file streams to
 * os/file.h. A member stream works in one of three ways, chosen by its storage type. An LZSS
 * member is already unpacked whole in buffer and is read by moving read_ptr. A stored member is
 * read straight from the archive at position. A chunked member keeps one unpacked chunk in buffer
 * and loads the next through load_chunk when read_ptr reaches chunk_end. For every member,
 * remaining counts the bytes left, so size - remaining is the offset that afile_tell reports and
 * afile_seek starts from.
 */
#include "foundation/archive_stream.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/lzss.h"
#include "os/file.h"

namespace {

constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;

bool is_plain(const ArchiveFile& f) {
  return (f.flags & AFILE_PLAIN) != 0;
}
std::uint32_t type_of(const ArchiveFile& f) {
  return f.flags & ARC_TYPE_MASK;
}
// The offset the caller sees: size 1000 with remaining 250 gives 750.
std::uint32_t offset_of(const ArchiveFile& f) {
  return f.size - f.remaining;
}
// A read_ptr equal to this marks a chunked stream with no unread bytes in buffer, so the next read
// must load a chunk first.
std::uint8_t* chunk_end(const ArchiveFile& f) {
  return f.buffer + ARC_CHUNK_SIZE;
}
// Every stream of a database reads this one archive file, so each archive read below seeks to the
// stream's own position first instead of relying on the file's current offset.
os::File& archive_of(const ArchiveFile& f) {
  return *f.database->archive;
}

bool seek_archive(const ArchiveFile& f, std::uint64_t position) {
  return os::file_seek(archive_of(f), static_cast<long>(position), os::SeekFrom::begin) == 0;
}

// Loads the chunk at the stream's position, which must hold `expected`
// member bytes. A chunk that holds fewer is damaged, and a raw chunk of any
// other length too: taking it would shift every later byte or overrun the
// buffer.
bool load_chunk(ArchiveFile& f, std::uint32_t expected) {
  os::File& file = archive_of(f);
  std::uint8_t header[2];
  if (!seek_archive(f, f.position) || os::file_read(header, 1, sizeof header, file) != sizeof header)
    return false;
  const unsigned h = (unsigned{header[0]} << 8) | header[1];
  const std::uint32_t length = h & ARC_CHUNK_LENGTH;
  // A set top bit means a raw chunk: h = 0xC000 gives length 0x4000 = 16384, one full chunk.
  if (h & ARC_CHUNK_RAW) {
    if (length != expected || os::file_read(f.buffer, 1, length, file) != length)
      return false;
  } else if (lzss_unpack(file, f.buffer, length, expected) != expected) {
    // Bytes a packed chunk makes beyond its share are never read, exactly
    // as when reading the member whole.
    return false;
  }
  // The next header is found from the header's own length, not from the file offset: a packed
  // chunk with h = 0x1234 moves position by 4662.
  f.position += 2 + length;
  f.read_ptr = f.buffer;
  return true;
}

// Takes up to n (<= remaining) member bytes; returns how many it took.
std::size_t take(ArchiveFile& f, std::uint8_t* dest, std::size_t n) {
  switch (type_of(f)) {
  case ARC_TYPE_LZSS:
    // The whole member is in buffer and n never exceeds remaining, so the copy stays inside it.
    std::memcpy(dest, f.read_ptr, n);
    f.read_ptr += n;
    f.remaining -= static_cast<std::uint32_t>(n);
    return n;
  case ARC_TYPE_STORED: {
    if (!seek_archive(f, f.position))
      return 0;
    // A short read returns fewer bytes, and remaining drops only by what was read.
    const std::size_t got = os::file_read(dest, 1, n, archive_of(f));
    f.position += static_cast<std::uint32_t>(got);
    f.remaining -= static_cast<std::uint32_t>(got);
    return got;
  }
  case ARC_TYPE_CHUNKED: {
    std::size_t done = 0;
    // Copies across chunk boundaries: 20000 bytes from the start take 16384 from the first chunk,
    // load the second, then take 3616. A failed load stops with the bytes copied so far.
    while (done < n) {
      if (f.read_ptr == chunk_end(f) && afile_refill(&f) != 0)
        break;
      const std::size_t step =
          std::min<std::size_t>(n - done, static_cast<std::size_t>(chunk_end(f) - f.read_ptr));
      std::memcpy(dest + done, f.read_ptr, step);
      f.read_ptr += step;
      f.remaining -= static_cast<std::uint32_t>(step);
      done += step;
    }
    return done;
  }
  default:
    return 0;
  }
}

// After a carriage return in text mode: consumes a line feed that follows.
bool join_line_feed(ArchiveFile& f) {
  if (f.remaining == 0)
    return false;
  switch (type_of(f)) {
  // remaining > 0 means read_ptr points at an unread byte of the unpacked member.
  case ARC_TYPE_LZSS:
    break;
  case ARC_TYPE_STORED: {
    std::uint8_t next = 0;
    if (!seek_archive(f, f.position) || os::file_read(&next, 1, 1, archive_of(f)) != 1 || next != kLineFeed)
      return false; // not a line feed: it stays for the next read
    ++f.position;
    --f.remaining;
    return true;
  }
  case ARC_TYPE_CHUNKED:
    // A chunk may end between the two: look into the next one.
    if (f.read_ptr == chunk_end(f) && afile_refill(&f) != 0)
      return false;
    break;
  default:
    return false;
  }
  // Not a line feed: read_ptr stays put, so this byte comes back on the next read and the carriage
  // return stands alone.
  if (*f.read_ptr != kLineFeed)
    return false;
  ++f.read_ptr;
  --f.remaining;
  return true;
}

// Moves a chunked member's stream to `target` (< size), loading chunks as
// needed. On a chunk that cannot be loaded the stream is left at its end.
bool seek_chunked(ArchiveFile& f, std::uint32_t target) {
  const std::uint32_t current = offset_of(f);
  const bool loaded = f.read_ptr != chunk_end(f);
  std::uint32_t base = current;
  if (loaded) {
    base = current - static_cast<std::uint32_t>(f.read_ptr - f.buffer);
    // Example: buffer holds offsets 16384..32767 (base 16384); a target of 20000 only moves
    // read_ptr to buffer + 3616, with no reading.
    if (target >= base && target - base < ARC_CHUNK_SIZE) {
      f.read_ptr = f.buffer + (target - base);
      f.remaining = f.size - target;
      return true;
    }
    base += ARC_CHUNK_SIZE; // the position is at the next chunk
  }
  // Chunks can only be found by walking their headers forward, so a target before the current
  // offset restarts at the member's first chunk.
  if (target < current) {
    f.position = f.start;
    base = 0;
  }
  for (;;) {
    // Every chunk must unpack a full 16384 bytes except the last: for size 40000 the chunk at base
    // 32768 must give 7232.
    if (!load_chunk(f, std::min<std::uint32_t>(ARC_CHUNK_SIZE, f.size - base))) {
      f.read_ptr = chunk_end(f);
      f.remaining = 0;
      return false;
    }
    // target >= base holds here, so the unsigned difference says whether the target lies in the
    // chunk just loaded; if not, the loop loads the next one.
    if (target - base < ARC_CHUNK_SIZE)
      break;
    base += ARC_CHUNK_SIZE;
  }
  f.read_ptr = f.buffer + (target - base);
  f.remaining = f.size - target;
  return true;
}

bool valid(const ArchiveFile* f) {
  return f != nullptr && f->in_use;
}

// Builds the value from afile_getc bytes, most significant first: 0x12 then 0x34 give 0x1234 for a
// 16-bit T. In text mode a member's CR LF pair arrives as one LF. On a missing byte, value is left
// unchanged.
template <typename T> int read_be(ArchiveFile* stream, T& value) {
  T v = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    const int c = afile_getc(stream);
    if (c < 0)
      return -1;
    v = static_cast<T>((v << 8) | static_cast<T>(c));
  }
  value = v;
  return 0;
}

// i runs from sizeof(T) - 1 down to 0. A failed byte stops the write, and the earlier bytes stay
// written.
template <typename T> int write_be(ArchiveFile* stream, T value) {
  for (std::size_t i = sizeof(T); i-- > 0;) {
    if (afile_putc(static_cast<int>((value >> (8 * i)) & 0xFF), stream) < 0)
      return -1;
  }
  return 0;
}

// Elements read before a failure keep their new values.
template <typename T> int read_array(ArchiveFile* stream, T* values, std::size_t count) {
  if (values == nullptr)
    return -1;
  for (std::size_t i = 0; i < count; ++i) {
    if (read_be(stream, values[i]) != 0)
      return -1;
  }
  return 0;
}

template <typename T> int write_array(ArchiveFile* stream, const T* values, std::size_t count) {
  if (values == nullptr)
    return -1;
  for (std::size_t i = 0; i < count; ++i) {
    if (write_be(stream, values[i]) != 0)
      return -1;
  }
  return 0;
}

} // namespace

// With no bytes left, or unread bytes still in buffer, it returns 0 without loading. The expected
// length is a full chunk unless fewer bytes remain, so 7232 remaining asks for 7232.
int afile_refill(ArchiveFile* stream) {
  if (!valid(stream) || type_of(*stream) != ARC_TYPE_CHUNKED || is_plain(*stream))
    return -1;
  ArchiveFile& f = *stream;
  if (f.remaining == 0 || f.read_ptr != chunk_end(f))
    return 0;
  return load_chunk(f, std::min<std::uint32_t>(ARC_CHUNK_SIZE, f.remaining)) ? 0 : -1;
}

std::size_t afile_read(void* dest, std::size_t size, std::size_t count, ArchiveFile* stream) {
  if (dest == nullptr || !valid(stream))
    return 0;
  ArchiveFile& f = *stream;
  if (is_plain(f))
    return os::file_read(dest, size, count, *f.file);
  if (size == 0)
    return 0;
  // Only whole elements are read: size 4, 10 bytes remaining and count 5 give n = 2, so 8 bytes
  // are read and 2 returned.
  const std::size_t n = std::min<std::size_t>(count, f.remaining / size);
  if (type_of(f) == ARC_TYPE_STORED) {
    if (!seek_archive(f, f.position))
      return 0;
    const std::size_t got = os::file_read(dest, size, n, archive_of(f));
    // position is taken from the archive's offset after the read. If the tell fails, it keeps its
    // old value.
    const long at = os::file_tell(archive_of(f));
    if (at >= 0)
      f.position = static_cast<std::uint32_t>(at);
    f.remaining -= static_cast<std::uint32_t>(got * size);
    return got;
  }
  // take counts bytes; dividing by size turns them into whole elements.
  return take(f, static_cast<std::uint8_t*>(dest), n * size) / size;
}

int afile_getc(ArchiveFile* stream) {
  if (!valid(stream))
    return -1;
  ArchiveFile& f = *stream;
  if (is_plain(f))
    return os::file_getc(*f.file);
  std::uint8_t c = 0;
  if (f.remaining == 0 || take(f, &c, 1) != 1)
    return -1;
  // Only in text mode, and only when the next member byte is a line feed, does a carriage return
  // become a line feed: 'a' CR LF 'b' reads as 'a' LF 'b'. A carriage return as the last byte
  // stays as it is.
  if (c == kCarriageReturn && (f.flags & AFILE_TEXT) && join_line_feed(f))
    return kLineFeed;
  return c;
}

char* afile_gets(char* buffer, int capacity, ArchiveFile* stream) {
  if (buffer == nullptr || !valid(stream))
    return nullptr;
  if (is_plain(*stream))
    return os::file_gets(buffer, capacity, *stream->file);
  // A capacity of 1 leaves room only for the NUL, so nothing could be read.
  if (capacity <= 1)
    return nullptr;
  int n = 0;
  while (n < capacity - 1) {
    const int c = afile_getc(stream);
    if (c < 0)
      break;
    buffer[n++] = static_cast<char>(c);
    if (c == kLineFeed)
      break;
  }
  buffer[n] = '\0';
  // A line cut short by the end of the member comes back without a line feed. Only a read of no
  // bytes gives null.
  return n == 0 ? nullptr : buffer;
}

int afile_seek(ArchiveFile* stream, long offset, int origin) {
  if (!valid(stream) || origin < 0 || origin > 2)
    return -1;
  ArchiveFile& f = *stream;
  if (is_plain(f))
    return os::file_seek(*f.file, offset, static_cast<os::SeekFrom>(origin));
  // Example: size 100, origin 2 and offset -10 give target 90. Origin 1 starts from size -
  // remaining.
  const std::int64_t base = origin == 0 ? 0 : origin == 1 ? offset_of(f) : f.size;
  const std::int64_t target = base + offset;
  if (target < 0 || target > f.size)
    return -1;
  const auto t = static_cast<std::uint32_t>(target);
  switch (type_of(f)) {
  case ARC_TYPE_LZSS:
    f.read_ptr = f.buffer + t;
    break;
  case ARC_TYPE_STORED:
    // The archive seek checks that the offset can be reached; reads seek to position again anyway.
    if (!seek_archive(f, std::uint64_t{f.start} + t))
      return -1;
    f.position = f.start + t;
    break;
  case ARC_TYPE_CHUNKED:
    // Seeking to the end loads nothing. read_ptr marks no chunk and remaining becomes 0, so refill
    // has nothing to do; seek_chunked needs target < size.
    if (t == f.size) {
      f.read_ptr = chunk_end(f); // nothing left to load
      break;
    }
    // seek_chunked sets remaining itself, so the shared update below is skipped.
    return seek_chunked(f, t) ? 0 : -1;
  default:
    return -1;
  }
  f.remaining = f.size - t;
  return 0;
}

long afile_tell(ArchiveFile* stream) {
  if (!valid(stream))
    return -1;
  if (is_plain(*stream))
    return os::file_tell(*stream->file);
  return static_cast<long>(offset_of(*stream));
}

void afile_rewind(ArchiveFile* stream) {
  if (!valid(stream))
    return;
  ArchiveFile& f = *stream;
  if (is_plain(f)) {
    os::file_seek(*f.file, 0, os::SeekFrom::begin);
    return;
  }
  f.remaining = f.size;
  switch (type_of(f)) {
  case ARC_TYPE_LZSS:
    f.read_ptr = f.buffer;
    break;
  case ARC_TYPE_STORED:
    f.position = f.start;
    break;
  // The first chunk is loaded at once. If that fails, read_ptr still marks no chunk and the first
  // read retries through afile_refill.
  case ARC_TYPE_CHUNKED:
    f.position = f.start;
    f.read_ptr = chunk_end(f);
    afile_refill(&f);
    break;
  default:
    break;
  }
}

int afile_eof(ArchiveFile* stream) {
  if (!valid(stream))
    return -1;
  if (is_plain(*stream))
    return os::file_eof(*stream->file) ? 1 : 0;
  return stream->remaining == 0 ? 1 : 0;
}

long afile_length(ArchiveFile* stream) {
  if (!valid(stream))
    return -1;
  if (!is_plain(*stream))
    return static_cast<long>(stream->size);
  os::File& file = *stream->file;
  // The position is saved, the end found by seeking, and the position put back, so asking for the
  // length does not move the stream.
  const long at = os::file_tell(file);
  if (at < 0 || os::file_seek(file, 0, os::SeekFrom::end) != 0)
    return -1;
  const long length = os::file_tell(file);
  os::file_seek(file, at, os::SeekFrom::begin);
  return length;
}

std::size_t afile_write(const void* source, std::size_t size, std::size_t count, ArchiveFile* stream) {
  if (source == nullptr || !valid(stream))
    return 0;
  if (is_plain(*stream))
    return os::file_write(source, size, count, *stream->file);
  return count == 0 ? 0 : count - 1;
}

int afile_putc(int c, ArchiveFile* stream) {
  if (!valid(stream) || !is_plain(*stream))
    return -1;
  const auto byte = static_cast<std::uint8_t>(c);
  // Returns the byte actually written: c = -1 writes 0xFF and returns 255.
  return os::file_write(&byte, 1, 1, *stream->file) == 1 ? byte : -1;
}

int afile_puts(const char* text, ArchiveFile* stream) {
  if (text == nullptr || !valid(stream) || !is_plain(*stream))
    return -1;
  return os::file_puts(text, *stream->file) < 0 ? -1 : 0;
}

int afile_printf(ArchiveFile* stream, const char* format, ...) {
  if (format == nullptr || !valid(stream) || !is_plain(*stream))
    return -1;
  va_list args;
  va_start(args, format);
  va_list again;
  // The first vsnprintf uses up args, so a copy serves the second, which fills text. One extra
  // byte holds the NUL and is trimmed off afterwards.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<std::size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  if (length < 0)
    return -1;
  // An empty result writes 0 bytes and still counts as success.
  return os::file_write(text.data(), 1, text.size(), *stream->file) == text.size() ? 0 : -1;
}

int afile_read_u8(ArchiveFile* stream, std::uint8_t& value) {
  return read_be(stream, value);
}
int afile_read_be16(ArchiveFile* stream, std::uint16_t& value) {
  return read_be(stream, value);
}
int afile_read_be32(ArchiveFile* stream, std::uint32_t& value) {
  return read_be(stream, value);
}
int afile_read_u8_array(ArchiveFile* stream, std::uint8_t* values, std::size_t count) {
  return read_array(stream, values, count);
}
int afile_read_be16_array(ArchiveFile* stream, std::uint16_t* values, std::size_t count) {
  return read_array(stream, values, count);
}
int afile_read_be32_array(ArchiveFile* stream, std::uint32_t* values, std::size_t count) {
  return read_array(stream, values, count);
}
int afile_write_u8(ArchiveFile* stream, std::uint8_t value) {
  return write_be(stream, value);
}
int afile_write_be16(ArchiveFile* stream, std::uint16_t value) {
  return write_be(stream, value);
}
int afile_write_be32(ArchiveFile* stream, std::uint32_t value) {
  return write_be(stream, value);
}
int afile_write_u8_array(ArchiveFile* stream, const std::uint8_t* values, std::size_t count) {
  return write_array(stream, values, count);
}
int afile_write_be16_array(ArchiveFile* stream, const std::uint16_t* values, std::size_t count) {
  return write_array(stream, values, count);
}
int afile_write_be32_array(ArchiveFile* stream, const std::uint32_t* values, std::size_t count) {
  return write_array(stream, values, count);
}
