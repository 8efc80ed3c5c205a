// Reads arbitrary bytes as the uninstall log the uninstaller is given: the
// whole text through ulog_read_text, then as C:\FZR\uninst.log through the
// uninstaller's checks. A log that is accepted must read back the same
// when written out again, and every path of an accepted plan must lie
// where an installation into C:\FZR writes: below C:\FZR, or below the
// user's Start menu, and registry keys below SOFTWARE.

#include "disc/qvuninst/uninstall.h"
#include "fuzz/support_temp_machine.h"
#include "foundation/uninstall_log_reader.h"
#include "os/ascii.h"
#include "os/file.h"
#include "os/shell.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Compares just the first start.size() characters, ignoring ASCII case; a text shorter than start
// never matches.
bool starts_with_ignoring_case(std::string_view text, std::string_view start) {
  return text.size() >= start.size() && os::ascii_equal_ignoring_case(text.substr(0, start.size()), start);
}

// Writes the parsed entries back out, one keyword and path per line between the begin and end
// markers, and requires a second reading to give the same kinds and paths in the same order.
void check_read_back(const UlogContents& contents) {
  std::string again =
      "Quillvane Uninstaller Version 1.0\nProgram: " + contents.program + "\n-- Log Begin --\n";
  for (const UlogEntry& entry : contents.entries) {
    // A path that is empty or spans lines could not come back as the same single line.
    if (entry.path.empty() || entry.path.find_first_of("\r\n") != std::string::npos)
      std::abort();
    const char* keyword = entry.kind == UlogEntryKind::copied          ? "Copied "
                          : entry.kind == UlogEntryKind::made_dir      ? "MadeDir "
                          : entry.kind == UlogEntryKind::made_shortcut ? "MadeShortcut "
                          : entry.kind == UlogEntryKind::added_reg_key
                              ? "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\"
                              : nullptr;
    // An accepted log must hold no entry of kind none.
    if (keyword == nullptr)
      std::abort();
    again += keyword + entry.path + "\n";
  }
  again += "-- Log End--\n";
  std::string problem;
  const std::optional<UlogContents> reread = ulog_read_text(again, problem);
  if (!reread || reread->entries.size() != contents.entries.size())
    std::abort();
  for (std::size_t i = 0; i < contents.entries.size(); ++i)
    if (reread->entries[i].kind != contents.entries[i].kind ||
        reread->entries[i].path != contents.entries[i].path)
      std::abort();
}

void check_plan(const UninstallPlan& plan, const std::string& programs) {
  for (const UlogEntry& entry : plan.entries) {
    const std::string& path = entry.path;
    // Rejects a "." component and any component beginning with "..", since "\.." also matches
    // names such as "..x".
    if (path.find("\\.\\") != std::string::npos || path.find("\\..") != std::string::npos)
      std::abort();
    const bool below_dest = starts_with_ignoring_case(path, "C:\\FZR\\");
    const bool below_menu = starts_with_ignoring_case(path, programs + "\\");
    bool fine = false;
    switch (entry.kind) {
    case UlogEntryKind::copied:
      // A copied entry may name any file below the destination except the log being read.
      fine = below_dest && !os::ascii_equal_ignoring_case(path, "C:\\FZR\\uninst.log");
      break;
    case UlogEntryKind::made_shortcut:
      fine = below_menu;
      break;
    case UlogEntryKind::made_dir:
      // Besides directories below either root, the destination itself may be listed as made.
      fine = below_dest || below_menu || os::ascii_equal_ignoring_case(path, "C:\\FZR");
      break;
    case UlogEntryKind::added_reg_key:
      fine = starts_with_ignoring_case(path, "SOFTWARE\\");
      break;
    // An entry of kind none leaves fine false and aborts.
    case UlogEntryKind::none:
      break;
    }
    if (!fine)
      std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::machine_root();
  // Runs once per process: it finds the user's Start menu programs folder and creates the
  // destination directory the plan is checked against.
  static const std::string programs = [] {
    std::string folder;
    if (os::shell_programs_folder(folder) != 0)
      std::abort();
    os::dir_create("C:\\FZR");
    return folder;
  }();
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string problem;
  const std::optional<UlogContents> contents = ulog_read_text(text, problem);
  // A refused text must come with a reason.
  if (contents)
    check_read_back(*contents);
  else if (problem.empty())
    std::abort();

  fuzz_support::put_file("FZR\\uninst.log", data, size);
  const std::optional<UninstallPlan> plan = uninstall_plan("C:\\FZR\\uninst.log", problem);
  // The uninstaller may accept a log only when ulog_read_text also accepted the same bytes.
  if (plan) {
    if (!contents)
      std::abort();
    check_plan(*plan, programs);
  }
  return 0;
}
