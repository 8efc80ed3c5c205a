// The installer's argument list. Windows hands a GUI program its command
// line as one text; the installer splits it at white space itself, without
// any quoting rule, and puts the full path of the program file first.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The program path, then every run of characters between white space
// (blank, tab, line feed, vertical tab, form feed, carriage return) of
// `command_line`, which ends at its first NUL. Quotes are ordinary
// characters, so no argument holds a blank.
std::vector<std::string> arg_list_build(std::string_view program, std::string_view command_line);

// The command line a Windows program would have been given for the words a
// POSIX start-up has already split: argv[1] to argv[argc - 1] joined by
// single blanks, as the C runtime's spawn functions build it, converted from
// the host's text to ANSI as the program's every string is.
std::string command_line_from_argv(int argc, const char* const* argv);
