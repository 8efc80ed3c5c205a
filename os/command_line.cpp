// Command-line splitting and quoting with the rules of the Microsoft C
// runtime of the 1990s (msvcrt's parse_cmdline).
//
// The program name, the first word, is read more simply than the arguments:
// when it starts with a quote it runs to the next quote (or the end), with no
// backslash rules, and the next argument may follow the closing quote
// directly; otherwise it runs to the first blank or tab. A command line that
// starts with a blank therefore has an empty program name.
//
// Arguments follow the backslash rules. Inside a quoted part a doubled quote
// ("") gives one literal quote and ends the quoted part, as the classic
// runtime does; the runtimes from 2008 on stay inside the quoted part
// instead. An unbalanced quote runs to the end of the line.

#include "os/process.h"

#include <cstddef>

namespace os {
namespace {

constexpr bool is_blank(char c) {
  return c == ' ' || c == '\t';
}

// Reads the program name from the start of `line`; returns where the
// arguments begin.
std::size_t split_program_name(std::string_view line, std::string& name) {
  std::size_t p = 0;
  if (line[0] == '"') {
    ++p;
    while (p < line.size() && line[p] != '"') {
      name += line[p++];
    }
    if (p < line.size()) {
      ++p; // the closing quote
    }
    return p;
  }
  while (p < line.size() && !is_blank(line[p])) {
    name += line[p++];
  }
  return p;
}

} // namespace

std::vector<std::string> command_line_split(std::string_view line) {
  std::vector<std::string> args;
  if (line.empty()) {
    return args;
  }
  args.emplace_back();
  std::size_t p = split_program_name(line, args.back());

  bool in_quote = false;
  for (;;) {
    while (p < line.size() && is_blank(line[p])) {
      ++p;
    }
    if (p >= line.size()) {
      break;
    }
    std::string& arg = args.emplace_back();
    for (;;) {
      std::size_t slashes = 0;
      while (p < line.size() && line[p] == '\\') {
        ++p;
        ++slashes;
      }
      bool copy = true;
      if (p < line.size() && line[p] == '"') {
        if (slashes % 2 == 0) {
          if (in_quote && p + 1 < line.size() && line[p + 1] == '"') {
            ++p; // "" inside quotes: the second quote is copied
          } else {
            copy = false;
          }
          in_quote = !in_quote;
        }
        slashes /= 2;
      }
      arg.append(slashes, '\\');
      if (p >= line.size() || (!in_quote && is_blank(line[p]))) {
        break;
      }
      if (copy) {
        arg += line[p];
      }
      ++p;
    }
  }
  return args;
}

std::string command_line_quote(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  std::size_t slashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled, and one more escapes it.
      quoted.append(2 * slashes + 1, '\\');
    } else {
      quoted.append(slashes, '\\');
    }
    slashes = 0;
    quoted += c;
  }
  // Backslashes before the closing quote are doubled so that they stay literal.
  quoted.append(2 * slashes, '\\');
  quoted += '"';
  return quoted;
}

} // namespace os
