// The options of an unattended installation, read from the installer's
// argument list beside the installer's own (-c=, -d=, -h):
//   -silent     install without screens
//   -type=KEY   the install type with that key; the first one without it
//   -dir=TEXT   the destination as it would be typed into the directory
//               box; the rest of the command line, since the argument list
//               keeps no blanks inside an argument
// Options begin with a hyphen or a slash; their letters are case-sensitive
// and unknown ones are ignored, as the installer's are.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct UnattendedOptions {
  bool silent = false;
  bool help = false;                   // -h or -? (anything may follow): nothing is installed
  std::string type_key;                // empty: the first install type
  std::optional<std::string> dir;      // absent: [Install] DefaultDirectory
  std::size_t installer_arg_count = 0; // leading items of the list that are the installer's
};

// Reads the list (item 0 is the program). The words from -dir= on are the
// directory and are not the installer's: installer_arg_count stops before
// them. -h or -? ends the scan, as it ends the installer's.
UnattendedOptions unattended_options_parse(const std::vector<std::string>& args);

// The text -h prints: every option and the exit statuses.
const char* unattended_help_text();
