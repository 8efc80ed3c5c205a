// Macros in the settings and the programs run after an installation.
//
// "%os%" anywhere in a list file's name stands for the platform word "WIN".
// The command lines of the [End] programs (ConfigExe, Run, Run2) name the
// installer's choices by macros, each recognised only as a whole
// blank-separated word and without regard to ASCII case:
//   %srcdir% %destdir%   the source and destination directories (quoted
//                        when they contain a blank)
//   %srcdrive% %destdrive%  their drive letter and colon
//   %instname%           the chosen type's display name (quoted likewise)
//   %insttype%           the chosen type's name
//   %instsize%           its declared size in bytes
//   %os%                 "WIN"
//   %totalmem%           the machine's physical memory in kilobytes
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "os/path.h"

// Buffers of the End programs' program and argument texts: a path each.
inline constexpr std::size_t MACRO_BUFFER_SIZE = os::MAX_PATH_LEN;

// Copies `source` into `destination` with every "%os%" replaced by "WIN".
// When the expanded text and its NUL do not fit, shows "Buffer too small, expanding
// macro '%s'!" with the source, leaves `destination` empty and returns 0.
int expand_os_macro(std::span<char> destination, std::string_view source);

// The replacement of one word of an [End] value: its macro's value, or the
// word itself when it is no macro.
std::string end_macro_value(std::string_view word);

// An [End] value split into the program (the first word) and the argument
// text (the other words, macros replaced, joined by single blanks), "%os%"
// expanded in both. 0 when the value has no word or a text does not fit
// its buffer (after the "Buffer too small" message).
struct EndCommand {
  std::string program;
  std::string arguments;
};
int end_command_build(std::string_view value, EndCommand& out);

// Starts the program of [End] `key`, waiting for it to end when `wait` is
// set. A program path with a backslash is started from its own directory
// (relative paths lie under the current directory, which is the source
// directory), and the current directory is restored afterwards. A program
// that does not start prints the [Strings] format ErrSpawn with the error
// number and the program path to standard output. 1 when it started, 0 when
// the key is absent or empty or the program did not start.
int run_end_program(const char* key, bool wait);

// The machine's total physical memory in kilobytes (rounded down).
int total_memory_kb();
