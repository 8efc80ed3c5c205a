// The menu's command line: "-c=FILE" (or "/c=") names the settings file
// in the database, "-d=FILE" the database. The option letter may be either
// case; other arguments are left alone, values of 260 characters or more
// are ignored.
#pragma once

#include <string>

struct AutorunOptions {
  std::string database = "AUTORUN.DAT";
  std::string settings = "AUTORUN.INI";
};

void autorun_read_options(int count, const char* const* items, AutorunOptions& options);
