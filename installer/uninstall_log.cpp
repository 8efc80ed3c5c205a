#include "installer/uninstall_log.h"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "foundation/archive.h"
#include "foundation/archive_stream.h"
#include "foundation/debug.h"
#include "foundation/track_memory.h"
#include "installer/front_end.h"
#include "installer/kept_files.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_format.h"
#include "os/ascii.h"
#include "os/error.h"
#include "os/file.h"
#include "os/path.h"
#include "os/path_join.h"

namespace {

constexpr const char* MODULE = "uninstall_log";
constexpr std::size_t MOVE_BLOCK_SIZE = 4096;

struct LogState {
  os::File* file = nullptr;
  std::string final_path;
  // The entries written since ulog_open that the rollback may act on.
  std::vector<UlogEntry> written;
  // A log of an earlier installation that this one's log replaces: the one
  // at the temporary place (an installation into the root of C:) when this
  // log was opened, and the one at the final path when it was moved there.
  // A rollback puts the latter back, so that a cancelled reinstallation
  // leaves the earlier installation removable.
  std::optional<std::string> earlier_temp;
  std::optional<std::string> earlier_final;
  // The earlier installation's entries, written at the log's end unless
  // this installation logged them too. The rollback never acts on them.
  std::vector<UlogEntry> carried;
  // Every line written since ulog_open, to leave out carried duplicates.
  std::vector<std::string> lines;
};

LogState log_state;

// Shows a [Strings] format that takes one text.
void message_with_text(const char* key, std::string_view text) {
  std::array<char, 1024> shown{};
  const std::string argument(text);
  format_checked(shown, "s", strings_get(key), argument.c_str());
  install_message("%s", shown.data());
}

bool same_file(std::string_view a, std::string_view b) {
  const std::optional<std::string> full_a = os::path_full(a);
  const std::optional<std::string> full_b = os::path_full(b);
  return full_a && full_b && os::ascii_equal_ignoring_case(*full_a, *full_b);
}

// Copies the temporary log to the final path and deletes the temporary
// one. A copy that cannot be completed leaves the temporary log alone and
// no partial copy behind.
bool move_log() {
  if (same_file(log_state.final_path, ULOG_TEMP_PATH)) {
    return true;
  }
  os::File* from = os::file_open(ULOG_TEMP_PATH, "rb");
  if (from == nullptr) {
    return false;
  }
  os::File* to = os::file_open(log_state.final_path, "wb");
  if (to == nullptr) {
    os::file_close(from);
    return false;
  }
  std::array<char, MOVE_BLOCK_SIZE> block{};
  bool written = true;
  for (;;) {
    const std::size_t got = os::file_read(block.data(), 1, block.size(), *from);
    if (got == 0) {
      break;
    }
    if (os::file_write(block.data(), 1, got, *to) != got) {
      written = false;
      break;
    }
  }
  os::file_close(from);
  if (os::file_close(to) != 0) {
    written = false;
  }
  if (!written) {
    os::file_delete(log_state.final_path);
    return false;
  }
  os::file_delete(ULOG_TEMP_PATH);
  return true;
}

// The whole of a log file, or nothing when there is none or it cannot be
// read.
std::optional<std::string> read_whole(const std::string& path) {
  constexpr std::int64_t LIMIT = 16 * 1024 * 1024;
  const std::int64_t size = os::path_kind(path) == os::PathKind::file ? os::file_size(path) : -1;
  os::File* file = size >= 0 && size <= LIMIT ? os::file_open(path, "rb") : nullptr;
  if (file == nullptr) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  const std::size_t got = os::file_read(bytes.data(), 1, bytes.size(), *file);
  os::file_close(file);
  if (got != bytes.size()) {
    return std::nullopt;
  }
  return bytes;
}

void write_whole(const std::string& path, const std::string& bytes) {
  os::File* file = os::file_open(path, "wb");
  if (file == nullptr || os::file_write(bytes.data(), 1, bytes.size(), *file) != bytes.size() ||
      os::file_close(file) != 0) {
    dbg_print("Couldn't put back the earlier log %s\n", path.c_str());
  }
}

bool was_written(const UlogEntry& entry) {
  for (const UlogEntry& mine : log_state.written) {
    if (mine.kind == entry.kind && mine.path == entry.path) {
      return true;
    }
  }
  return false;
}

// The rollback's directory stack: the directory logged last comes off
// first.
struct DirNode {
  char path[os::MAX_PATH_LEN];
  DirNode* next;
};

void push_dir(DirNode*& top, std::string_view path) {
  auto* node = static_cast<DirNode*>(track_malloc(sizeof(DirNode), MODULE, __LINE__));
  copy_bounded(node->path, path);
  node->next = top;
  top = node;
}

// Reads one line of at most ULOG_LINE_SIZE - 1 bytes; a longer line is read
// to its end and reported as too long, so that its tail is never taken for
// an entry. False at the end of the file.
bool read_log_line(os::File& file, std::array<char, ULOG_LINE_SIZE>& buffer, bool& too_long) {
  buffer.fill('\0');
  if (os::file_gets(buffer.data(), static_cast<int>(buffer.size()), file) == nullptr) {
    return false;
  }
  too_long = false;
  std::size_t length = std::strlen(buffer.data());
  while (length == buffer.size() - 1 && buffer[length - 1] != '\n') {
    too_long = true;
    std::array<char, ULOG_LINE_SIZE> rest{};
    if (os::file_gets(rest.data(), static_cast<int>(rest.size()), file) == nullptr) {
      break;
    }
    length = std::strlen(rest.data());
    if (length > 0 && rest[length - 1] == '\n') {
      break;
    }
    length = rest.size() - 1;
  }
  return true;
}

// Deletes a file the log records. A file that is gone already counts as
// removed.
bool delete_logged_file(const std::string& path) {
  if (os::file_delete(path) == 0) {
    return true;
  }
  return !os::path_exists(path);
}

// A reinstallation into the same directory: the entries of the earlier
// installation's log, when it is intact, so that they can be kept in the
// new log and the uninstaller removes what both made.
std::vector<UlogEntry> earlier_entries() {
  const std::optional<std::string> earlier = same_file(log_state.final_path, ULOG_TEMP_PATH)
                                                 ? log_state.earlier_temp
                                                 : read_whole(log_state.final_path);
  if (!earlier) {
    return {};
  }
  std::string problem;
  std::optional<UlogContents> contents = ulog_read_text(*earlier, problem);
  if (!contents) {
    dbg_print("The earlier log in the destination is not carried over: %s\n", problem.c_str());
    return {};
  }
  return std::move(contents->entries);
}

constexpr std::string_view LOG_FIRST_LINE = "Quillvane Uninstaller Version 1.0 (Aug 20 1997)";

// The lines of a log read in binary, without their CR LF.
std::vector<std::string_view> log_lines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const std::size_t feed = bytes.find('\n');
    std::string_view line = bytes.substr(0, feed);
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    lines.push_back(line);
    bytes = feed == std::string_view::npos ? std::string_view{} : bytes.substr(feed + 1);
  }
  return lines;
}

} // namespace

std::optional<std::vector<UlogEntry>> ulog_interrupted_entries(std::string_view bytes) {
  const std::vector<std::string_view> lines = log_lines(bytes);
  // Only a log this installer began, with its entries begun and never
  // ended; an ended log at the temporary place belongs to a completed
  // installation into the root of C: and stays.
  bool begun = false;
  std::size_t begin = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] == ULOG_END_LINE) {
      return std::nullopt;
    }
    if (!begun && lines[i] == ULOG_BEGIN_LINE) {
      begun = true;
      begin = i + 1;
    }
  }
  if (lines.empty() || lines.front() != LOG_FIRST_LINE || !begun) {
    return std::nullopt;
  }
  std::vector<UlogEntry> entries;
  for (std::size_t i = begin; i < lines.size(); ++i) {
    // A line the log could not have held is damage, not an entry.
    if (lines[i].size() >= ULOG_LINE_SIZE) {
      continue;
    }
    // Files and directories only: the recovery removes what was copied.
    UlogEntry entry = ulog_parse_line(lines[i]);
    if (entry.kind == UlogEntryKind::copied || entry.kind == UlogEntryKind::made_dir) {
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

UlogRecovery ulog_recover_interrupted() {
  UlogRecovery result;
  const std::optional<std::string> bytes = read_whole(ULOG_TEMP_PATH);
  if (!bytes) {
    return result;
  }
  const std::optional<std::vector<UlogEntry>> entries = ulog_interrupted_entries(*bytes);
  if (!entries) {
    return result;
  }
  result.found = true;
  std::vector<std::string> dirs;
  for (const UlogEntry& entry : *entries) {
    if (entry.kind == UlogEntryKind::copied) {
      if (delete_logged_file(entry.path)) {
        ++result.removed;
      } else {
        dbg_print("Recovery: couldn't delete %s\n", entry.path.c_str());
        ++result.not_removed;
      }
    } else {
      dirs.push_back(entry.path);
    }
  }
  for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir) {
    if (os::dir_remove(*dir) == 0 || !os::path_exists(*dir)) {
      ++result.removed;
    } else {
      dbg_print("Recovery: couldn't remove %s\n", dir->c_str());
      ++result.not_removed;
    }
  }
  os::file_delete(ULOG_TEMP_PATH);
  return result;
}

namespace {

// Undoes an interrupted installation before a new one begins, and says so.
void recover_interrupted() {
  const UlogRecovery recovery = ulog_recover_interrupted();
  if (!recovery.found) {
    return;
  }
  if (recovery.not_removed == 0) {
    install_notice("An earlier installation was interrupted before it finished; "
                   "what it had installed (%d files and directories) has been removed.",
                   recovery.removed);
  } else {
    install_message("An earlier installation was interrupted before it finished; "
                    "%d of the files and directories it had installed could not be removed.",
                    recovery.not_removed);
  }
}

} // namespace

std::string ulog_header(std::string_view title, const os::LocalTime& when) {
  std::array<char, 64> date{};
  std::snprintf(date.data(), date.size(), "%02u/%02u/%02u", unsigned{when.month}, unsigned{when.day},
                unsigned{when.year} % 100U);
  std::array<char, 64> time{};
  std::snprintf(time.data(), time.size(), "%02u:%02u:%02u", unsigned{when.hour}, unsigned{when.minute},
                unsigned{when.second});
  std::string header;
  header += "Quillvane Uninstaller Version 1.0 (Aug 20 1997)\n";
  header += "Copyright (c) 1997 Quillvane Software. All rights reserved.\n";
  header += "\n";
  header += "Installation Report\n";
  header += "Please do not modify this file.\n";
  header += "\n";
  header += "Program: ";
  header += title;
  header += "\n";
  header += "Installed: ";
  header += date.data();
  header += " at ";
  header += time.data();
  header += ".\n";
  header += "\n";
  header += "-- Log Begin --\n";
  return header;
}

int ulog_open(const char* program, const char* destination) {
  if (log_state.file != nullptr) {
    // Ended, so that it is not taken for an interrupted installation's.
    os::file_puts(std::string(ULOG_END_LINE) + "\n", *log_state.file);
    os::file_close(log_state.file);
    log_state.file = nullptr;
  }
  recover_interrupted();
  const std::string_view dest = destination != nullptr ? destination : "";
  log_state.final_path = os::path_join(dest, ULOG_FILE_NAME);
  log_state.written.clear();
  log_state.carried.clear();
  log_state.lines.clear();
  log_state.earlier_temp = read_whole(ULOG_TEMP_PATH);
  log_state.earlier_final.reset();

  log_state.file = os::file_open(ULOG_TEMP_PATH, "wt");
  if (log_state.file == nullptr) {
    dbg_print("Couldn't create %s: %s\n", ULOG_TEMP_PATH, os::last_error_text().c_str());
    return 0;
  }
  const std::string header = ulog_header(program != nullptr ? program : "", os::clock_local_time());
  os::file_puts(header, *log_state.file);
  log_state.carried = earlier_entries();
  os::file_flush(*log_state.file);
  return 1;
}

int ulog_printf(const char* format, ...) {
  std::array<char, ULOG_LINE_SIZE> line{};
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(line.data(), line.size(), format, args);
  va_end(args);
  if (wanted < 0) {
    line[0] = '\0';
  }
  const std::size_t length = std::strlen(line.data());
  if (log_state.file != nullptr) {
    // Through to the file at once: a machine that goes down in the middle
    // of the installation leaves a log of every change made before it.
    os::file_printf(*log_state.file, "%s\n", line.data());
    os::file_flush(*log_state.file);
  }
  log_state.lines.emplace_back(line.data(), length);
  UlogEntry entry = ulog_parse_line(std::string_view(line.data(), length));
  if (entry.kind == UlogEntryKind::copied || entry.kind == UlogEntryKind::made_dir) {
    log_state.written.push_back(std::move(entry));
  }
  return static_cast<int>(length);
}

int ulog_close() {
  if (log_state.file != nullptr) {
    for (const UlogEntry& entry : log_state.carried) {
      const std::string line = ulog_format_entry(entry);
      if (std::find(log_state.lines.begin(), log_state.lines.end(), line) == log_state.lines.end()) {
        os::file_printf(*log_state.file, "%s\n", line.c_str());
      }
    }
    os::file_puts(std::string(ULOG_END_LINE) + "\n", *log_state.file);
    os::file_close(log_state.file);
    log_state.file = nullptr;
  }
  const bool in_place = same_file(log_state.final_path, ULOG_TEMP_PATH);
  log_state.earlier_final = in_place ? log_state.earlier_temp : read_whole(log_state.final_path);
  if (!move_log()) {
    message_with_text("ErrMovingUninst", log_state.final_path);
  } else if (!in_place && log_state.earlier_temp) {
    // The temporary place is the log of an installation into the root of
    // C:; it goes back.
    write_whole(ULOG_TEMP_PATH, *log_state.earlier_temp);
  }
  log_state.earlier_temp.reset();
  return 1;
}

bool ulog_is_open() {
  return log_state.file != nullptr;
}

const std::string& ulog_final_path() {
  return log_state.final_path;
}

int rollback_from_log() {
  std::array<char, os::MAX_PATH_LEN> path{};
  std::snprintf(path.data(), path.size(), "%s\\%s", installer.dest_dir.c_str(), ULOG_FILE_NAME);
  os::File* file = os::file_open(path.data(), "rt");
  if (file == nullptr) {
    message_with_text("ErrFindUninstLog", path.data());
    // Nothing the log records can be undone, but a file kept aside for the
    // target being written at the cancel can still go back.
    kept_files_restore_all();
    return 0;
  }

  int failures = 0;
  DirNode* dirs = nullptr;
  std::array<char, ULOG_LINE_SIZE> buffer{};
  bool too_long = false;
  while (read_log_line(*file, buffer, too_long)) {
    if (too_long) {
      continue;
    }
    const UlogEntry entry = ulog_parse_line(buffer.data());
    if (entry.kind != UlogEntryKind::copied && entry.kind != UlogEntryKind::made_dir) {
      continue;
    }
    if (!was_written(entry)) {
      dbg_print("Rollback: '%s' is not this installation's, left alone\n", entry.path.c_str());
      continue;
    }
    if (entry.kind == UlogEntryKind::copied) {
      if (!delete_logged_file(entry.path)) {
        dbg_print("Rollback: couldn't delete %s\n", entry.path.c_str());
        ++failures;
      }
    } else {
      push_dir(dirs, entry.path);
    }
  }
  os::file_close(file);
  os::file_delete(path.data());
  if (log_state.earlier_final) {
    write_whole(path.data(), *log_state.earlier_final);
    log_state.earlier_final.reset();
  }

  failures += kept_files_restore_all();

  while (dirs != nullptr) {
    DirNode* node = dirs;
    dirs = node->next;
    if (os::dir_remove(node->path) != 0) {
      dbg_print("Rollback: couldn't remove %s\n", node->path);
      ++failures;
    }
    track_free(node, MODULE, __LINE__);
  }
  log_state.written.clear();

  if (failures > 0) {
    install_message("%s", strings_get("ErrDeinstall"));
  }
  return failures;
}

int copy_uninstaller() {
  std::string target = os::windows_directory();
  if (target.size() >= os::MAX_PATH_LEN) {
    target.resize(os::MAX_PATH_LEN - 1);
  }
  ArchiveFile* member = afile_open(UNINSTALLER_NAME, "rb");
  if (member == nullptr) {
    install_message("%s", strings_get("ErrUninstOpen"));
    return 0;
  }
  const long length = afile_length(member);
  afile_close(member);

  void* buffer = nullptr;
  os::File* out = nullptr;
  bool done = false;
  if (length > 0) {
    buffer = track_malloc(static_cast<std::size_t>(length), MODULE, __LINE__);
    if (arc_read_whole(UNINSTALLER_NAME, buffer) == 0) {
      target = os::path_join(target, UNINSTALLER_NAME);
      out = os::file_open(target, "wb");
      if (out != nullptr) {
        const std::size_t wrote = os::file_write(buffer, 1, static_cast<std::size_t>(length), *out);
        const int closed = os::file_close(out);
        out = nullptr;
        done = wrote == static_cast<std::size_t>(length) && closed == 0;
      }
    }
  }
  if (buffer != nullptr) {
    track_free(buffer, MODULE, __LINE__);
  }
  if (!done) {
    install_message("%s", strings_get("ErrUninstWrite"));
    return 0;
  }
  return 1;
}
