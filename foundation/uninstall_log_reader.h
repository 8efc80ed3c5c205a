// Reading the uninstall log "uninst.log" back: one line at a time for the
// rollback of a cancelled installation, and the whole file, checked, for
// the uninstaller program, which shares this reader with the installer.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What one line of the log records.
enum class UlogEntryKind { none, copied, made_dir, added_reg_key, made_shortcut };
struct UlogEntry {
  UlogEntryKind kind = UlogEntryKind::none;
  std::string path; // the rest of the line, as written
};

// Splits a line (its line feed removed or not): leading white space
// skipped, the keyword up to the first blank or tab (compared without
// regard to case), the rest of the line after that separator. Lines
// without a rest, and every unknown keyword, give none.
UlogEntry ulog_parse_line(std::string_view line);

// The line (without its line feed) that records an entry as the whole-log
// reader returns it: a registry entry gets its HKEY_LOCAL_MACHINE prefix
// back. Empty for none.
std::string ulog_format_entry(const UlogEntry& entry);

// What an "AddedRegKey" entry's rest starts with: every key the installer
// logs lies under HKEY_LOCAL_MACHINE.
inline constexpr std::string_view ULOG_REG_KEY_PREFIX = "\\\\HKEY_LOCAL_MACHINE\\";

// The first line of every log, up to its version number.
inline constexpr std::string_view ULOG_FIRST_LINE_START = "Quillvane Uninstaller Version ";
inline constexpr std::string_view ULOG_BEGIN_LINE = "-- Log Begin --";
inline constexpr std::string_view ULOG_END_LINE = "-- Log End--";
inline constexpr std::string_view ULOG_PROGRAM_PREFIX = "Program: ";
// No line the installer writes is longer (its buffer is 512 bytes).
inline constexpr std::size_t ULOG_MAX_LINE = 511;

// A whole log as the uninstaller needs it. Registry entries hold the key
// path below HKEY_LOCAL_MACHINE (the prefix removed).
struct UlogContents {
  std::string program;
  std::vector<UlogEntry> entries;
};

// Reads a whole log (CR LF or LF line ends). It must have the first line,
// a "Program: " line and the begin line in its header, then only entries
// (blank lines allowed), then the end line as its last line. Anything else
// (a truncated, edited or foreign file, a control character, an overlong line, an
// unknown entry, a registry entry outside HKEY_LOCAL_MACHINE) makes the
// whole log damaged: nullopt, with `problem` saying why.
std::optional<UlogContents> ulog_read_text(std::string_view text, std::string& problem);
