#include "installer/transfer.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/debug.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/kept_files.h"
#include "installer/list_file.h"
#include "installer/macros.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_format.h"
#include "installer/uninstall_log.h"
#include "os/ascii.h"
#include "os/error.h"
#include "os/file.h"
#include "os/path.h"
#include "os/path_join.h"

namespace {

// Where the transfer's own boxes appear: the progress failure and the
// cancel question.
constexpr BoxPlace PROGRESS_ERROR_PLACE{100, 100, 0x10104, false};
constexpr BoxPlace CANCEL_QUESTION_PLACE{170, 140, 0x10104, false};

struct Progress {
  bool exists = false;
  double kept_fraction = 0.0;
};

Progress progress;
std::uint32_t bytes_written = 0;
// The disc is read this many blocks at a time.
constexpr std::size_t CHUNK_BLOCKS = 128;
constexpr std::size_t CHUNK_SIZE = TRANSFER_BLOCK_SIZE * CHUNK_BLOCKS;

void message_with_text(const char* key, std::string_view text) {
  std::array<char, 1024> shown{};
  const std::string argument(text);
  format_checked(shown, "s", strings_get(key), argument.c_str());
  install_message("%s", shown.data());
}

void message_write_failed(int error_number, std::string_view path) {
  std::array<char, 1024> shown{};
  const std::string argument(path);
  format_checked(shown, "is", strings_get("ErrWriteFile"), error_number, argument.c_str());
  install_message("%s", shown.data());
}

// The destination joined with a name from the list.
std::string under_destination(std::string_view name) {
  return os::path_join(installer.dest_dir, name);
}

// Whether `path` names the destination or something below it. A list
// line's ".." or drive never reaches outside the destination.
bool inside_destination(std::string_view path, bool destination_itself_allowed) {
  const std::optional<std::string> root = os::path_full(installer.dest_dir);
  const std::optional<std::string> full = os::path_full(path);
  if (!root || !full || path.size() > INSTALLER_TEXT_MAX) {
    return false;
  }
  const std::string prefix = os::path_join(*root, "");
  if (os::ascii_equal_ignoring_case(*full, *root)) {
    return destination_itself_allowed;
  }
  return full->size() > prefix.size() &&
         os::ascii_equal_ignoring_case(std::string_view(*full).substr(0, prefix.size()), prefix);
}

// Creates `path` once; on success logs it.
bool create_and_log(const std::string& path) {
  if (os::dir_create(path) != 0) {
    return false;
  }
  dbg_print("Made directory %s...\n", path.c_str());
  ulog_printf("MadeDir %s", path.c_str());
  return true;
}

// The user pressed Escape: true when the answer is to cancel.
bool user_cancels() {
  const FrontEnd& fe = front_end();
  fe.cursor_show();
  const bool yes = fe.ask_yes_no(CANCEL_QUESTION_PLACE, strings_get("InstallCancelStr"));
  if (!yes) {
    fe.cursor_hide();
  }
  return yes;
}

enum class CopyOutcome { next_line, cancelled };

struct OpenFiles {
  os::File* source = nullptr;
  os::File* target = nullptr;
  // 0, or -1 when a buffered write failed on closing the target.
  int close() {
    int result = 0;
    if (source != nullptr) {
      os::file_close(source);
      source = nullptr;
    }
    if (target != nullptr) {
      result = os::file_close(target);
      target = nullptr;
    }
    return result;
  }
};

// Copies one "f=" file. `line_text` is the line after "f=" for the read
// failure message.
CopyOutcome copy_file(const ListLine& line, std::string_view line_text, ArchiveFile* list) {
  const std::string target = under_destination(line.target);
  if (line.target.empty() || !inside_destination(target, false)) {
    message_with_text("ErrOpenWriteFile", target);
    return CopyOutcome::next_line;
  }

  // A new file is logged as soon as it exists, so that an installation
  // that is killed while writing it leaves a log that accounts for it. A
  // file that replaces another is logged once it is complete: until then
  // the name still holds what the user had (kept aside) as far as any
  // log reader is concerned.
  OpenFiles files;
  files.source = line.source.empty() ? nullptr : os::file_open(line.source, "rb");
  bool existed = false;
  if ((files.target = kept_files_create(target, existed)) == nullptr) {
    kept_files_restore(target);
    message_with_text("ErrOpenWriteFile", target);
    files.close();
    return CopyOutcome::next_line;
  }
  const bool new_target = !existed;
  if (new_target) {
    ulog_printf("Copied %s", target.c_str());
  }

  // Moves the next chunk from the disc to the target; the kernel copies it
  // where it can, as a copying tool would.
  const auto copy_chunk = [&](bool& failed) -> std::size_t {
    if (files.source == nullptr) {
      failed = true;
      return 0;
    }
    const std::size_t got = os::file_transfer(*files.source, *files.target, CHUNK_SIZE);
    failed = got < CHUNK_SIZE && os::file_error(*files.source);
    return got;
  };
  const auto cancel = [&] {
    files.close();
    progress_destroy();
    afile_close(list);
    os::file_delete(target);
    return CopyOutcome::cancelled;
  };

  // The file goes through in blocks of TRANSFER_BLOCK_SIZE bytes, each with
  // one input pass and a progress step (an empty file gets one pass too);
  // the disc is read and the target written a chunk of blocks at a time,
  // since a system call per block would make the copy several times slower
  // than the disk. A cancel deletes the target, so nothing shows whether a
  // block was written before or after its pass.
  bool read_failed = false;
  for (bool first = true;; first = false) {
    const std::size_t got = copy_chunk(read_failed);
    if (os::file_error(*files.target)) {
      const int error_number = static_cast<int>(os::last_errno());
      files.close();
      // A partial file is of no use; what it replaced goes back. (A new
      // file keeps the entry it was given when it was created: the rollback
      // and the uninstaller find it gone.)
      os::file_delete(target);
      kept_files_restore(target);
      message_write_failed(error_number, target);
      return CopyOutcome::next_line;
    }
    if (got == 0 && (!first || read_failed)) {
      break;
    }
    std::size_t done = 0;
    do {
      if (front_end().input_poll() == KEY_ESCAPE && user_cancels()) {
        return cancel();
      }
      const std::size_t block = std::min(TRANSFER_BLOCK_SIZE, got - done);
      done += block;
      bytes_written += static_cast<std::uint32_t>(block);
      progress_set(bytes_written, install_type_current().size);
    } while (done < got);
    if (got < CHUNK_SIZE || read_failed) {
      break;
    }
  }

  if (files.close() != 0) {
    const int error_number = static_cast<int>(os::last_errno());
    os::file_delete(target);
    kept_files_restore(target);
    message_write_failed(error_number, target);
    return CopyOutcome::next_line;
  }
  if (read_failed) {
    message_with_text("ErrReadFile", line_text);
  }
  // Also after a failed read: the target exists with what could be read.
  if (!new_target) {
    ulog_printf("Copied %s", target.c_str());
  }
  return CopyOutcome::next_line;
}

} // namespace

// Windows takes "/" for "\\" in a path, so a typed destination may hold
// either: both separate the parents made here.
int make_directory(std::string_view path_text) {
  std::string path(path_text);
  if (path.ends_with('\\') || path.ends_with('/')) {
    path.pop_back();
  }
  if (create_and_log(path)) {
    return 1;
  }
  const os::Errno error = os::last_errno();
  if (error == os::Errno::exists || error == os::Errno::access) {
    if (os::path_exists(path)) {
      return 1;
    }
    dbg_print("CreateDir errno: %d!\n", static_cast<int>(error));
    return 0;
  }
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) {
    return 0;
  }
  const std::string parent = path.substr(0, slash);
  if (!make_directory(parent)) {
    dbg_print("Couldn't make directory '%s'!\n", parent.c_str());
    return 0;
  }
  if (create_and_log(path)) {
    return 1;
  }
  return os::path_exists(path) ? 1 : 0;
}

int progress_create(const char* empty_image, const char* full_image) {
  progress = Progress{};
  if (empty_image == nullptr || full_image == nullptr ||
      !front_end().progress_create(empty_image, full_image)) {
    return 0;
  }
  progress.exists = true;
  front_end().progress_set_range(0.0, 0.0);
  return 1;
}

void progress_set(std::uint32_t done, std::int64_t total) {
  const double whole = total > 0 ? static_cast<double>(total) : 1.0;
  const double fraction = std::min(static_cast<double>(done) / whole, 1.0);
  if (progress.exists) {
    front_end().progress_set_range(progress.kept_fraction, fraction);
  }
  progress.kept_fraction = fraction;
}

void progress_destroy() {
  if (progress.exists) {
    front_end().progress_destroy();
    progress.exists = false;
  }
}

std::uint32_t transfer_bytes_written() {
  return bytes_written;
}

TransferOutcome transfer_files() {
  bytes_written = 0;
  kept_files_reset();
  if (!progress_create(settings_text("Installing", "ProgressEmpty"),
                       settings_text("Installing", "ProgressFull"))) {
    front_end_show_message(PROGRESS_ERROR_PLACE, strings_get("ErrProgress"));
  }

  const InstallType& type = install_type_current();
  const char* list_name = settings_text(type.key, "List");
  std::array<char, os::MAX_PATH_LEN> expanded{};
  ArchiveFile* list = nullptr;
  if (list_name != nullptr && list_name[0] != '\0' && expand_os_macro(expanded, list_name)) {
    dbg_print("File list: %s\n", expanded.data());
    list = afile_open(expanded.data(), "rt");
  }
  if (list == nullptr) {
    install_message("%s", strings_get("ErrFileList"));
    progress_destroy();
    return TransferOutcome::completed;
  }

  std::string text;
  for (ListRead read = list_read_line(list, text); read != ListRead::end; read = list_read_line(list, text)) {
    if (read == ListRead::too_long) {
      if (text.starts_with("d=") || text.starts_with("f=")) {
        install_message("Line too long in the file list: '%s'.\n", text.c_str());
      }
      continue;
    }
    const ListLine line = parse_list_line(text);
    switch (line.kind) {
    case ListLineKind::directory: {
      const std::string path = under_destination(line.path);
      if (!inside_destination(path, true) || !make_directory(path)) {
        message_with_text("ErrCreateDir", path);
      }
      break;
    }
    case ListLineKind::unclosed_quote:
      install_message("Error finding closing quote in '%s'.\n", line.unclosed.c_str());
      break;
    case ListLineKind::file:
      if (copy_file(line, std::string_view(text).substr(2), list) == CopyOutcome::cancelled) {
        return TransferOutcome::cancelled;
      }
      break;
    default:
      break;
    }
  }
  afile_close(list);
  dbg_print("XFER: Total written: %u, total size: %u\n", bytes_written, static_cast<unsigned>(type.size));
  progress_destroy();
  // The installation went through: what it replaced is not needed any more.
  kept_files_discard_all();
  return TransferOutcome::completed;
}
