// Reads arbitrary bytes as the uninstall log of a cancelled installation:
// every line through ulog_parse_line, the whole text as the log of an
// interrupted installation (ulog_interrupted_entries), then the whole file
// through rollback_from_log. The installation logged one file and one directory of
// its own; files beside them that it never logged must survive whatever
// the log says, and the tracked total must come back to where it started.

#include "foundation/track_memory.h"
#include "fuzz/support_temp_machine.h"
#include "installer/front_end.h"
#include "installer/state.h"
#include "installer/uninstall_log.h"
#include "os/file.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void silent_message(const BoxPlace&, const char*) {}

void write_file(const char* win_path, std::string_view bytes) {
  os::File* file = os::file_open(win_path, "wb");
  if (file == nullptr || os::file_write(bytes.data(), 1, bytes.size(), *file) != bytes.size() ||
      os::file_close(file) != 0)
    std::abort();
}

void parse_every_line(std::string_view text) {
  while (!text.empty()) {
    const std::size_t feed = text.find('\n');
    const std::string_view line = text.substr(0, feed == std::string_view::npos ? text.size() : feed + 1);
    const UlogEntry entry = ulog_parse_line(line);
    if (entry.kind == UlogEntryKind::none ? !entry.path.empty() : entry.path.empty())
      std::abort();
    if (entry.path.find('\n') != std::string::npos || entry.path.size() >= line.size())
      std::abort();
    text.remove_prefix(line.size());
  }
}

// The entries of an interrupted installation's log: only Copied and
// MadeDir, each with a path of one line that the text holds.
void read_as_interrupted(std::string_view text) {
  const std::optional<std::vector<UlogEntry>> entries = ulog_interrupted_entries(text);
  if (!entries)
    return;
  for (const UlogEntry& entry : *entries) {
    if (entry.kind == UlogEntryKind::none || entry.path.empty() || entry.path.size() >= ULOG_LINE_SIZE ||
        entry.path.find_first_of("\n") != std::string::npos ||
        text.find(entry.path) == std::string_view::npos)
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::machine_root();
  static const bool quiet = [] {
    FrontEnd fe = front_end();
    fe.show_message = silent_message;
    front_end_install(fe);
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  parse_every_line(text);
  read_as_interrupted(text);

  const int total = track_get_total();
  os::dir_create("C:\\FZ");
  os::dir_create("C:\\FZ\\MINE");
  write_file("C:\\FZ\\keep.dat", "keep");
  write_file("C:\\FZ\\MINE\\mine.dat", "mine");
  installer.dest_dir = "C:\\FZ\\MINE";
  ulog_open("Fuzz", installer.dest_dir.c_str());
  ulog_printf("MadeDir %s", "C:\\FZ\\MINE");
  ulog_printf("Copied %s", "C:\\FZ\\MINE\\mine.dat");
  ulog_close();
  // The log as found in the destination after the cancel.
  write_file("C:\\FZ\\MINE\\uninst.log", text);
  rollback_from_log();

  if (os::path_kind("C:\\FZ\\keep.dat") != os::PathKind::file || track_get_total() != total)
    std::abort();
  os::file_delete("C:\\FZ\\MINE\\mine.dat");
  os::file_delete("C:\\FZ\\MINE\\uninst.log");
  os::dir_remove("C:\\FZ\\MINE");
  return 0;
}
