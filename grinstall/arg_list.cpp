/*
 * Splits a command line into words at white space and, going the other way, joins POSIX arguments
 * into one such line.
 */
#include "grinstall/arg_list.h"

#include "os/code_page.h"

namespace {

constexpr bool is_white_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::vector<std::string> arg_list_build(std::string_view program, std::string_view command_line) {
  // The command line is a C string: nothing after a NUL belongs to it.
  command_line = command_line.substr(0, command_line.find('\0'));
  std::vector<std::string> items;
  // The program path is the first item even when the command line is empty or all blanks.
  items.emplace_back(program);
  std::size_t at = 0;
  // Runs of white space are skipped, so "  a\tb " gives the program, "a" and "b" with no empty
  // items.
  while (at < command_line.size()) {
    if (is_white_space(command_line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < command_line.size() && !is_white_space(command_line[end])) {
      ++end;
    }
    items.emplace_back(command_line.substr(at, end - at));
    at = end;
  }
  return items;
}

std::string command_line_from_argv(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) {
      line += ' ';
    }
    // A null entry adds nothing but its separating blank; the splitter later drops it, so {"a",
    // null, "b"} gives "a  b" and then the words a and b.
    line += os::ansi_from_host_text(argv[i] ? argv[i] : "");
  }
  return line;
}
