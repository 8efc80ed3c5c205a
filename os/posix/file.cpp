#include "os/file.h"

#include "os/ascii.h"
#include "os/error.h"
#include "os/path.h"
#include "os/posix/backend.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string>

namespace os {

struct File {
  std::FILE* stream = nullptr;
  std::string name; // the Windows path, for error texts
  bool text = false;
  bool at_ctrl_z = false; // a text read stopped at Ctrl-Z
  enum class Last { none, read, write } last = Last::none;
  bool failed = false; // a file_transfer on it failed (the stream does not know)
  // Where the file stands when the stream's own idea is stale: the stream
  // has nothing buffered and is moved there before its next use. Set on
  // opening for reading or writing, and by file_transfer, which moves the
  // bytes between the descriptors without the streams; a copy that goes
  // file by file then costs no call to align the streams.
  std::optional<off_t> pending;
};

namespace {

constexpr int CTRL_Z = 0x1A;

struct Mode {
  char kind = 0; // 'r', 'w' or 'a'
  bool update = false;
  bool text = true;
  bool exclusive = false; // "x": only a new file
};

std::optional<Mode> parse_mode(std::string_view text) {
  if (text.empty() || (text[0] != 'r' && text[0] != 'w' && text[0] != 'a'))
    return std::nullopt;
  Mode mode;
  mode.kind = text[0];
  bool seen_type = false;
  for (const char c : text.substr(1)) {
    if (c == '+' && !mode.update) {
      mode.update = true;
    } else if ((c == 'b' || c == 't') && !seen_type) {
      seen_type = true;
      mode.text = c == 't';
    } else if (c == 'x' && mode.kind == 'w' && !mode.exclusive) {
      mode.exclusive = true;
    } else if (c != 'c' && c != 'n' && c != 'N') { // commit flags: no meaning here
      return std::nullopt;
    }
  }
  return mode;
}

const char* host_mode(const Mode& mode) {
  switch (mode.kind) {
  case 'r':
    return mode.update ? "r+b" : "rb";
  case 'w':
    if (mode.exclusive)
      return mode.update ? "w+bx" : "wbx";
    return mode.update ? "w+b" : "wb";
  default:
    return mode.update ? "a+b" : "ab";
  }
}

// Brings the stream to where a file_transfer left the file.
void settle(File& file) {
  if (!file.pending)
    return;
  std::fseek(file.stream, *file.pending, SEEK_SET);
  file.pending.reset();
  file.last = File::Last::none;
}

// C streams need a flush or a seek between reading and writing.
void switch_to(File& file, File::Last next) {
  settle(file);
  if (file.last == File::Last::write && next == File::Last::read)
    std::fflush(file.stream);
  else if (file.last == File::Last::read && next == File::Last::write)
    std::fseek(file.stream, 0, SEEK_CUR);
  file.last = next;
}

// One character of a text-mode read: CR LF becomes LF, Ctrl-Z ends the file.
int text_getc(File& file) {
  if (file.at_ctrl_z)
    return EOF;
  const int c = getc_unlocked(file.stream);
  if (c == CTRL_Z) {
    ungetc(c, file.stream);
    file.at_ctrl_z = true;
    return EOF;
  }
  if (c == '\r') {
    const int next = getc_unlocked(file.stream);
    if (next == '\n')
      return '\n';
    if (next != EOF)
      ungetc(next, file.stream);
  }
  return c;
}

int read_char(File& file) {
  return file.text ? text_getc(file) : getc_unlocked(file.stream);
}

void note_write_error(File& file) {
  if (errno == 0)
    errno = EIO;
  set_last_error_from_host(errno, file.name);
}

// Writes `length` bytes; in text mode every LF goes out as CR LF. Returns
// how many of the caller's bytes reached the stream.
std::size_t write_bytes_through(File& file, const char* data, std::size_t length) {
  switch_to(file, File::Last::write);
  errno = 0;
  if (!file.text) {
    const std::size_t done = std::fwrite(data, 1, length, file.stream);
    if (done < length)
      note_write_error(file);
    return done;
  }
  std::size_t done = 0;
  while (done < length) {
    std::size_t end = done;
    while (end < length && data[end] != '\n')
      ++end;
    const std::size_t run = end - done;
    if (run > 0) {
      const std::size_t put = std::fwrite(data + done, 1, run, file.stream);
      done += put;
      if (put < run) {
        note_write_error(file);
        return done;
      }
    }
    if (end < length) {
      if (std::fwrite("\r\n", 1, 2, file.stream) < 2) {
        note_write_error(file);
        return done;
      }
      ++done;
    }
  }
  return done;
}

// write_bytes_through, unless a test has asked this write to fail: then half
// of it goes through and the disk is full.
std::size_t write_bytes(File& file, const char* data, std::size_t length) {
  if (!fault_write_fails(file.name))
    return write_bytes_through(file, data, length);
  const std::size_t done = write_bytes_through(file, data, length / 2);
  errno = ENOSPC;
  note_write_error(file);
  return done;
}

// Removes the Ctrl-Z that ends a text file, as the runtime does on "a+".
void drop_trailing_ctrl_z(std::FILE* stream) {
  if (std::fseek(stream, -1, SEEK_END) != 0)
    return;
  if (std::fgetc(stream) == CTRL_Z) {
    const long size = std::ftell(stream);
    std::fflush(stream);
    if (size > 0 && ftruncate(fileno(stream), size - 1) != 0)
      set_last_error_from_host(errno, "cannot remove the end-of-file mark");
  }
  std::fseek(stream, 0, SEEK_SET);
}

// Windows runs a file by its extension; the host needs the execute bit. A
// new program file gets it wherever it is readable, so that a native
// program the installer copied (or a script) can be started like the one
// on the disc.
bool is_program_name(std::string_view name) {
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos || name.find_first_of("\\/", dot) != std::string_view::npos)
    return false;
  const std::string_view extension = name.substr(dot + 1);
  for (const std::string_view program : {"exe", "com", "bat", "cmd"}) {
    if (ascii_equal_ignoring_case(extension, program))
      return true;
  }
  return false;
}

void make_runnable(std::FILE* stream) {
  struct stat info {};
  const int fd = fileno(stream);
  if (fstat(fd, &info) != 0)
    return;
  const mode_t readable = info.st_mode & (S_IRUSR | S_IRGRP | S_IROTH);
  if (fchmod(fd, (info.st_mode & 07777) | (readable >> 2)) != 0)
    set_last_error_from_host(errno, "cannot make the program runnable");
}

// file_transfer through a buffer, for text mode and for file systems the
// kernel cannot copy between.
std::size_t transfer_through_buffer(File& from, File& to, std::size_t count);

} // namespace

File* file_open(std::string_view win_path, std::string_view mode_text) {
  clear_last_error();
  const std::optional<Mode> mode = parse_mode(mode_text);
  if (!mode) {
    set_last_error(Error::invalid_parameter, Errno::invalid,
                   "invalid open mode '" + std::string(mode_text) + "'");
    return nullptr;
  }
  const std::optional<HostTarget> target = host_target(win_path);
  if (!target)
    return nullptr;
  if (target->exists && S_ISDIR(target->info.st_mode)) {
    set_is_directory(*target);
    return nullptr;
  }
  if (mode->kind == 'r' && !target->exists) {
    set_not_found(*target);
    return nullptr;
  }
  if (mode->exclusive && target->exists) {
    set_last_error(Error::file_exists, Errno::exists, target->full + ": the file exists");
    return nullptr;
  }
  std::FILE* stream = std::fopen(target->host.c_str(), host_mode(*mode));
  if (stream == nullptr) {
    if (mode->exclusive && errno == EEXIST)
      set_last_error(Error::file_exists, Errno::exists, target->full + ": the file exists");
    else
      set_last_error_from_host(errno, target->full);
    return nullptr;
  }
  if (!target->exists)
    dir_listing_added(target->host);
  if (mode->kind == 'a' && mode->update && mode->text)
    drop_trailing_ctrl_z(stream);
  if (!target->exists && is_program_name(target->full))
    make_runnable(stream);
  auto* file = new File;
  file->stream = stream;
  file->name = target->full;
  file->text = mode->text;
  if (mode->kind != 'a' && !mode->text)
    file->pending = 0;
  return file;
}

int file_close(File* file) {
  if (file == nullptr) {
    set_last_error(Error::invalid_handle, Errno::invalid, "no file to close");
    return -1;
  }
  const bool failed = std::ferror(file->stream) != 0 || file->failed;
  errno = 0;
  const bool closed = std::fclose(file->stream) == 0;
  // A buffered write that failed earlier has already said why; one that
  // fails only now, while the buffer is flushed, says it here.
  if (!closed || (failed && last_error() == Error::none))
    note_write_error(*file);
  delete file;
  return closed && !failed ? 0 : -1;
}

std::size_t file_read(void* buffer, std::size_t size, std::size_t count, File& file) {
  if (size == 0 || count == 0)
    return 0;
  if (count > SIZE_MAX / size) {
    set_last_error(Error::invalid_parameter, Errno::invalid, "read size overflows");
    return 0;
  }
  switch_to(file, File::Last::read);
  const std::size_t total = size * count;
  auto* out = static_cast<unsigned char*>(buffer);
  if (!file.text)
    return std::fread(out, size, count, file.stream);
  std::size_t got = 0;
  while (got < total) {
    const int c = text_getc(file);
    if (c == EOF)
      break;
    out[got++] = static_cast<unsigned char>(c);
  }
  return got / size;
}

std::size_t file_write(const void* buffer, std::size_t size, std::size_t count, File& file) {
  if (size == 0 || count == 0)
    return 0;
  if (count > SIZE_MAX / size) {
    set_last_error(Error::invalid_parameter, Errno::invalid, "write size overflows");
    return 0;
  }
  return write_bytes(file, static_cast<const char*>(buffer), size * count) / size;
}

int file_getc(File& file) {
  switch_to(file, File::Last::read);
  return read_char(file);
}

char* file_gets(char* buffer, int size, File& file) {
  if (buffer == nullptr || size <= 1) {
    if (buffer != nullptr && size == 1)
      buffer[0] = '\0';
    return nullptr;
  }
  switch_to(file, File::Last::read);
  int got = 0;
  while (got < size - 1) {
    const int c = read_char(file);
    if (c == EOF)
      break;
    buffer[got++] = static_cast<char>(c);
    if (c == '\n')
      break;
  }
  buffer[got] = '\0';
  return got > 0 ? buffer : nullptr;
}

int file_puts(std::string_view text, File& file) {
  return write_bytes(file, text.data(), text.size()) == text.size() ? 0 : -1;
}

int file_printf(File& file, const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (length < 0) {
    va_end(again);
    set_last_error(Error::invalid_parameter, Errno::invalid, "invalid format");
    return -1;
  }
  std::string text(static_cast<std::size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.pop_back();
  return write_bytes(file, text.data(), text.size()) == text.size() ? length : -1;
}

int file_seek(File& file, long offset, SeekFrom from) {
  int whence = SEEK_SET;
  switch (from) {
  case SeekFrom::begin:
    whence = SEEK_SET;
    break;
  case SeekFrom::current:
    whence = SEEK_CUR;
    break;
  case SeekFrom::end:
    whence = SEEK_END;
    break;
  default:
    set_last_error(Error::invalid_parameter, Errno::invalid, "invalid seek origin");
    return -1;
  }
  settle(file);
  if (std::fseek(file.stream, offset, whence) != 0) {
    set_last_error_from_host(errno, file.name);
    return -1;
  }
  file.at_ctrl_z = false;
  file.last = File::Last::none;
  return 0;
}

long file_tell(File& file) {
  if (file.pending)
    return static_cast<long>(*file.pending);
  const long position = std::ftell(file.stream);
  if (position < 0)
    set_last_error_from_host(errno, file.name);
  return position;
}

bool file_eof(File& file) {
  settle(file);
  return file.at_ctrl_z || std::feof(file.stream) != 0;
}

bool file_error(File& file) {
  return std::ferror(file.stream) != 0 || file.failed;
}

std::size_t file_transfer(File& from, File& to, std::size_t count) {
  if (fault_write_fails(to.name)) {
    const std::size_t moved = transfer_through_buffer(from, to, count / 2);
    errno = ENOSPC;
    note_write_error(to);
    to.failed = true;
    return moved;
  }
  if (from.text || to.text)
    return transfer_through_buffer(from, to, count);
  // The kernel copies between the descriptors at explicit offsets; the
  // streams hold nothing of the range (the target's buffer is written out
  // first) and take up the new positions before their next use.
  off_t in = 0;
  off_t out = 0;
  if (from.pending) {
    in = *from.pending;
  } else {
    const long position = std::ftell(from.stream);
    if (position < 0) {
      note_write_error(to);
      to.failed = true;
      return 0;
    }
    in = position;
  }
  if (to.pending) {
    out = *to.pending;
  } else {
    const long position = std::fflush(to.stream) == 0 ? std::ftell(to.stream) : -1;
    if (position < 0) {
      note_write_error(to);
      to.failed = true;
      return 0;
    }
    out = position;
  }
  std::size_t moved = 0;
  while (moved < count) {
    const ssize_t got = copy_file_range(fileno(from.stream), &in, fileno(to.stream), &out, count - moved, 0);
    if (got > 0) {
      moved += static_cast<std::size_t>(got);
      continue;
    }
    if (got == 0)
      break;
    if (errno == EINTR)
      continue;
    if (moved == 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP ||
                       errno == EBADF)) // EBADF: a target opened for appending
      return transfer_through_buffer(from, to, count);
    // Which side failed is not told; a file that cannot be read is rare on
    // a disc that could be opened, a full disk is not.
    File& failing = errno == EIO ? from : to;
    set_last_error_from_host(errno, failing.name);
    failing.failed = true;
    break;
  }
  from.pending = in;
  to.pending = out;
  return moved;
}

int file_flush(File& file) {
  settle(file);
  errno = 0;
  if (std::fflush(file.stream) != 0) {
    note_write_error(file);
    return -1;
  }
  return 0;
}

} // namespace os

namespace os {
namespace {

std::size_t transfer_through_buffer(File& from, File& to, std::size_t count) {
  std::array<char, 64 * 1024> buffer{};
  std::size_t moved = 0;
  while (moved < count) {
    const std::size_t got = file_read(buffer.data(), 1, std::min(buffer.size(), count - moved), from);
    if (got == 0)
      break;
    // One file_transfer is one write, however many blocks it moves.
    const std::size_t put = write_bytes_through(to, buffer.data(), got);
    moved += put;
    if (put < got)
      break;
  }
  return moved;
}

} // namespace
} // namespace os
