// Stdio-like operations on an ArchiveFile. A plain-file stream forwards to
// the host's buffered file functions (os/file.h); a member stream reads its
// LZSS-unpacked buffer, its stored bytes in the archive, or its chunks one
// at a time. Members are read-only. In text mode (no "b"), afile_getc and
// afile_gets return a CR LF pair of a member as one LF; afile_read never
// translates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/archive.h"

// Whole elements read: for a member min(count, remaining / size).
std::size_t afile_read(void* dest, std::size_t size, std::size_t count, ArchiveFile* stream);
// A byte 0..255, or -1 at the end.
int afile_getc(ArchiveFile* stream);
// Up to capacity - 1 bytes, stopping after a line feed (kept), then a NUL.
// Null when no byte was read.
char* afile_gets(char* buffer, int capacity, ArchiveFile* stream);
// origin 0 start, 1 current, 2 end. Fails for targets outside 0..size.
int afile_seek(ArchiveFile* stream, long offset, int origin);
long afile_tell(ArchiveFile* stream);
void afile_rewind(ArchiveFile* stream);
// 1 at the end, 0 before it, -1 for null.
int afile_eof(ArchiveFile* stream);
// The member's size, or the plain file's length; -1 for null.
long afile_length(ArchiveFile* stream);

// Plain files only. On a member nothing is written: afile_write returns
// count - 1, the others -1.
std::size_t afile_write(const void* source, std::size_t size, std::size_t count, ArchiveFile* stream);
// The byte written, or -1.
int afile_putc(int c, ArchiveFile* stream);
// 0, or -1.
int afile_puts(const char* text, ArchiveFile* stream);
// 0, or -1.
int afile_printf(ArchiveFile* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Big-endian integers through afile_getc and afile_putc, most significant
// byte first. 0, or -1 when a byte is missing or cannot be written. The
// array forms stop with -1 at the first element that fails.
int afile_read_u8(ArchiveFile* stream, std::uint8_t& value);
int afile_read_be16(ArchiveFile* stream, std::uint16_t& value);
int afile_read_be32(ArchiveFile* stream, std::uint32_t& value);
int afile_read_u8_array(ArchiveFile* stream, std::uint8_t* values, std::size_t count);
int afile_read_be16_array(ArchiveFile* stream, std::uint16_t* values, std::size_t count);
int afile_read_be32_array(ArchiveFile* stream, std::uint32_t* values, std::size_t count);
int afile_write_u8(ArchiveFile* stream, std::uint8_t value);
int afile_write_be16(ArchiveFile* stream, std::uint16_t value);
int afile_write_be32(ArchiveFile* stream, std::uint32_t value);
int afile_write_u8_array(ArchiveFile* stream, const std::uint8_t* values, std::size_t count);
int afile_write_be16_array(ArchiveFile* stream, const std::uint16_t* values, std::size_t count);
int afile_write_be32_array(ArchiveFile* stream, const std::uint32_t* values, std::size_t count);

// Loads the next chunk of a chunked member when none is loaded and bytes
// remain. 0, or -1 (the stream is left as it was).
int afile_refill(ArchiveFile* stream);
