// Files and directories by Windows path, with the Microsoft C runtime's
// behaviour. Open modes are the runtime's: "r", "w", "a", each optionally
// with "+", and "b" (binary) or "t" (text); text is the default. "x" after
// "w" (the runtime's exclusive mode) creates the file only when nothing is
// there yet, and fails with Error::file_exists otherwise. In text
// mode a write turns every LF into CR LF, and a read turns CR LF into LF (a
// lone CR stays) and ends the file at the first Ctrl-Z (0x1A), as the runtime
// does. Failures set the last error (os/error.h): a missing file gives
// Error::file_not_found / Errno::no_entry, a missing parent directory
// Error::path_not_found / Errno::no_entry, and so on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace os {

struct File; // an open file; owned by the caller until file_close

enum class SeekFrom { begin = 0, current = 1, end = 2 };

File* file_open(std::string_view win_path, std::string_view mode);
// Closes and frees the file. 0, or -1 when a buffered write failed.
int file_close(File* file);

// fread/fwrite: the number of whole elements transferred.
std::size_t file_read(void* buffer, std::size_t size, std::size_t count, File& file);
std::size_t file_write(const void* buffer, std::size_t size, std::size_t count, File& file);
// fgetc: a byte (0..255) or -1 at the end or on error.
int file_getc(File& file);
// fgets: reads up to size-1 characters, stopping after a line feed; the
// result is NUL-terminated. nullptr when nothing could be read.
char* file_gets(char* buffer, int size, File& file);
// fputs: 0 or -1.
int file_puts(std::string_view text, File& file);
// fprintf: the number of characters written, or -1.
int file_printf(File& file, const char* format, ...) __attribute__((format(printf, 2, 3)));

// fseek/ftell. Positions are byte offsets in the file on disk, in text
// mode too (as with the Microsoft runtime). 0 or -1.
int file_seek(File& file, long offset, SeekFrom from);
long file_tell(File& file);
bool file_eof(File& file);
bool file_error(File& file);
int file_flush(File& file);

// Moves up to `count` bytes from the current position of `from` to the
// current position of `to`, inside the host's kernel where it can (binary
// files), through a buffer otherwise. Returns the bytes moved: fewer than
// `count` at the end of `from` or after an error, which file_error() of the
// failing file and the last error then report.
std::size_t file_transfer(File& from, File& to, std::size_t count);

// Directories: _mkdir/_rmdir. 0 or -1 with the last error: an existing
// name gives Error::already_exists / Errno::exists, a missing parent
// Error::path_not_found / Errno::no_entry, no permission
// Error::access_denied / Errno::access.
int dir_create(std::string_view win_path);
int dir_remove(std::string_view win_path);

// remove/_unlink on a file. 0 or -1.
int file_delete(std::string_view win_path);
// MoveFile: 0 or -1; fails with Error::already_exists when `to` exists.
int file_rename(std::string_view from, std::string_view to);
// CopyFile: 0 or -1; with fail_if_exists an existing target gives
// Error::file_exists.
int file_copy(std::string_view from, std::string_view to, bool fail_if_exists);

enum class PathKind { missing, file, directory };
PathKind path_kind(std::string_view win_path);
inline bool path_exists(std::string_view win_path) {
  return path_kind(win_path) != PathKind::missing;
}

// Size in bytes of an existing file, or -1.
std::int64_t file_size(std::string_view win_path);

// What GetFileAttributesEx tells of an existing file or directory (links
// followed). Times are FILETIMEs, 100 ns units since 1601; a moment before
// 1970 reads as 0.
struct FileInfo {
  bool directory = false;
  bool read_only = false;
  std::uint64_t size = 0; // 0 for a directory
  std::uint64_t creation_time = 0;
  std::uint64_t access_time = 0;
  std::uint64_t write_time = 0;
};
// False (with the last error) when nothing is there or the path cannot be
// mapped.
bool file_info_get(std::string_view win_path, FileInfo& out);

// FILETIME of 1970-01-01 00:00 UTC.
inline constexpr std::uint64_t FILETIME_UNIX_EPOCH = 116444736000000000ull;

} // namespace os
