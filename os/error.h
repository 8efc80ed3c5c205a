// Windows error numbers and C runtime errno values as the programs test them.
// Every os/ operation that fails records both: the Win32 number (what
// GetLastError would return) and the runtime's errno (what _mkdir or fopen
// would leave in errno), plus a one-line text that says what went wrong.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace os {

// Win32 error numbers (GetLastError).
enum class Error : std::uint32_t {
  none = 0,
  file_not_found = 2,
  path_not_found = 3,
  access_denied = 5,
  invalid_handle = 6,
  not_enough_memory = 8,
  sharing_violation = 32,
  handle_disk_full = 39,
  file_exists = 80,
  invalid_parameter = 87,
  disk_full = 112,
  invalid_name = 123,
  dir_not_empty = 145,
  already_exists = 183,
  bad_exe_format = 193,
  filename_too_long = 206,
  no_more_items = 259,
  registry_corrupt = 1009,
};

// Microsoft C runtime errno values (the same numbers as Linux for these).
enum class Errno : int {
  none = 0,
  no_entry = 2,       // ENOENT
  exec_format = 8,    // ENOEXEC
  no_memory = 12,     // ENOMEM
  access = 13,        // EACCES
  exists = 17,        // EEXIST
  invalid = 22,       // EINVAL
  no_space = 28,      // ENOSPC
  name_too_long = 38, // ENAMETOOLONG as the Microsoft runtime numbers it
  not_empty = 41,     // ENOTEMPTY as the Microsoft runtime numbers it
};

Error last_error();
Errno last_errno();
// What went wrong, in words, for the last failure (empty after success).
const std::string& last_error_text();

void set_last_error(Error error, Errno crt, std::string_view text = {});
void clear_last_error();

// The system's own wording for an error (FormatMessage).
std::string_view error_text(Error error);

} // namespace os
