// The uninstall log, "uninst.log": every directory made, file written,
// registry key created and shortcut added during an installation, one line
// each, in the order they happened. The log is written to C:\uninst.log
// while the installation runs (the destination may not exist yet) and moved
// into the destination when it is closed. A cancelled installation is
// undone from it; a completed one leaves it for the uninstaller.
//
// On disk (text mode, so every line ends in CR LF):
//   Quillvane Uninstaller Version 1.0 (Aug 20 1997)
//   <copyright line>
//
//   Installation Report
//   Please do not modify this file.
//
//   Program: <[Install] Title>
//   Installed: MM/DD/YY at HH:MM:SS.
//
//   -- Log Begin --
//   MadeDir <path> | Copied <path> | AddedRegKey \\HKEY_LOCAL_MACHINE\<key>
//   | MadeShortcut <folder>\<title>.lnk
//   -- Log End--
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/uninstall_log_reader.h"
#include "os/clock.h"

inline constexpr const char* ULOG_FILE_NAME = "uninst.log";
// Where the log is written while the installation runs.
inline constexpr const char* ULOG_TEMP_PATH = "C:\\uninst.log";
// The uninstaller program, a member of the archive, copied into the
// Windows directory.
inline constexpr const char* UNINSTALLER_NAME = "qvuninst.exe";
// One formatted entry holds at most this many bytes with its NUL.
inline constexpr std::size_t ULOG_LINE_SIZE = 512;

// The header's lines up to and including "-- Log Begin --", each ending in
// a line feed, for the program `title` installed at `when`.
std::string ulog_header(std::string_view title, const os::LocalTime& when);

// Sets the final path (the destination with "uninst.log" appended), creates
// the temporary log, writes the header and starts a new record of this
// installation's entries. The entries of an intact earlier log at the final
// path (a reinstallation) are carried into the new log after its header.
// 1, or 0 when the temporary log cannot be created (entries are then
// dropped). A log still open is closed first.
int ulog_open(const char* program, const char* destination);
// Formats one entry into a 512-byte buffer and, while the log is open,
// writes it as a line. Returns the entry's length either way.
int ulog_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Ends the log, closes it and moves it to the final path; a failed move
// shows ErrMovingUninst with the final path. A log already at the final
// path (an earlier installation's) is remembered for the rollback, and a
// log that lay at the temporary place when this one was opened (an earlier
// installation into the root of C:) is put back there. Returns 1.
int ulog_close();
bool ulog_is_open();
const std::string& ulog_final_path();

// Undoes a cancelled installation from the log in the destination: deletes
// the files it records, puts back what the transfer kept aside, removes the
// directories it records (newest first) and deletes the log, putting back
// an earlier installation's log that it replaced. Only entries
// that this installation wrote are acted on, so a damaged, foreign or
// edited log never makes the rollback delete anything else. Returns the
// number of files and directories that could not be removed (after
// ErrDeinstall when there were any); 0 after ErrFindUninstLog when the log
// cannot be opened.
int rollback_from_log();

// Copies the uninstaller out of the archive into the Windows directory.
// 1, or 0 after ErrUninstOpen or ErrUninstWrite.
int copy_uninstaller();

// An installation that ended without closing its log (the machine went
// down, the program was killed) leaves C:\uninst.log without its
// "-- Log End--" line. This undoes it from that log: deletes the files it
// records, removes the directories it records (newest first) and deletes
// the log. A log that ends properly, or is not this installer's, is left
// alone. ulog_open calls it before a new log begins and tells the user.
struct UlogRecovery {
  bool found = false;  // an interrupted installation's log was there
  int removed = 0;     // files and directories removed (or gone already)
  int not_removed = 0; // files and directories that could not be removed
};
UlogRecovery ulog_recover_interrupted();
// The Copied and MadeDir entries of the bytes of an interrupted
// installation's log, in order; nullopt when the bytes are not one (no
// first line of this installer, no "-- Log Begin --", or an end line).
std::optional<std::vector<UlogEntry>> ulog_interrupted_entries(std::string_view bytes);
