// Processes from Windows command lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "os/handle.h"

namespace os {

// Splits a command line as the Microsoft C runtime does for main(): blanks
// and tabs separate arguments, double quotes group, 2n backslashes before a
// quote give n backslashes and toggle quoting, 2n+1 give n and a literal
// quote, other backslashes are literal. An unbalanced quote runs to the end
// (process_create refuses such a command line).
// As in the runtime of the 1990s, a doubled quote inside quotes gives one
// literal quote and ends the quoted part; the program name (first word) is
// read without backslash rules (to the next quote, or to the first blank).
std::vector<std::string> command_line_split(std::string_view command_line);
// The inverse: one argument quoted so that command_line_split gives it back.
std::string command_line_quote(std::string_view argument);

struct Process {
  Handle handle = NO_HANDLE;
  bool running = false;
  std::uint32_t exit_code = 0;
};

// CreateProcess with no application name: the program is the command line's
// first argument, found as Windows finds it (a name with a directory part as
// given; otherwise the calling program's own directory first, then the
// current directory, then C:\windows\system32 and C:\windows; ".exe" is
// appended when the name has no extension). A native executable or a script
// with "#!" is started directly with the split argument vector; a Windows
// (PE) program through `wine` when it is installed. `working_dir` (a Windows
// path) is the child's current directory; empty means the caller's. A
// missing program fails with Error::file_not_found, anything that cannot be
// started with Error::bad_exe_format, a command line with an unclosed quote
// with Error::invalid_parameter. Returns 0 or -1 with the last error.
int process_create(std::string_view command_line, std::string_view working_dir, Process& out);

// WaitForSingleObject(INFINITE) followed by GetExitCodeProcess. A child
// killed by a signal reports 0xC0000000 | signal. 0 or -1.
int process_wait(Process& process);

// _spawnv: argv[0] is the program (relative to the current directory,
// ".exe" appended when it has no extension); the command line is the
// arguments joined by single blanks, unquoted, as the runtime builds it, so a
// caller quotes an argument that holds blanks itself. With `wait` the result
// is the exit code, without it the pid; -1 with the last error when the
// program did not start.
int process_spawn(bool wait, const std::vector<std::string>& argv);

} // namespace os
