/*
 * Keeps the process's last error as three file-scope values: the Win32 number, the runtime errno
 * and a text. set_last_error and clear_last_error replace all three together, and the accessors
 * read them back. error_text supplies the system wording used when no text is given.
 */
#include "os/error.h"

namespace os {

namespace {

Error g_error = Error::none;
Errno g_errno = Errno::none;
std::string g_text;

} // namespace

// Both disk-full numbers share one wording; a value outside the enumeration, such as
// static_cast<Error>(999), falls past the switch to the generic text.
std::string_view error_text(Error error) {
  switch (error) {
  case Error::none:
    return "The operation completed successfully.";
  case Error::file_not_found:
    return "The system cannot find the file specified.";
  case Error::path_not_found:
    return "The system cannot find the path specified.";
  case Error::access_denied:
    return "Access is denied.";
  case Error::invalid_handle:
    return "The handle is invalid.";
  case Error::not_enough_memory:
    return "Not enough storage is available to process this command.";
  case Error::sharing_violation:
    return "The process cannot access the file because it is being used by another process.";
  case Error::handle_disk_full:
  case Error::disk_full:
    return "There is not enough space on the disk.";
  case Error::file_exists:
    return "The file exists.";
  case Error::invalid_parameter:
    return "The parameter is incorrect.";
  case Error::invalid_name:
    return "The filename, directory name, or volume label syntax is incorrect.";
  case Error::dir_not_empty:
    return "The directory is not empty.";
  case Error::already_exists:
    return "Cannot create a file when that file already exists.";
  case Error::bad_exe_format:
    return "The application is not a valid Win32 application.";
  case Error::filename_too_long:
    return "The filename or extension is too long.";
  case Error::no_more_items:
    return "No more data is available.";
  case Error::registry_corrupt:
    return "The configuration registry database is corrupt.";
  }
  return "Unknown error.";
}

Error last_error() {
  return g_error;
}
Errno last_errno() {
  return g_errno;
}
// This returns a reference to the stored text, so it changes with the next set or clear; a caller
// that must keep it copies it.
const std::string& last_error_text() {
  return g_text;
}

void set_last_error(Error error, Errno crt, std::string_view text) {
  g_error = error;
  g_errno = crt;
  // Empty text takes the error's wording, so (file_not_found, no_entry) stores "The system cannot
  // find the file specified."; with Error::none and no text, the text ends empty.
  if (error == Error::none && text.empty())
    g_text.clear();
  else if (text.empty())
    g_text = error_text(error);
  else
    g_text = text;
}

void clear_last_error() {
  g_error = Error::none;
  g_errno = Errno::none;
  g_text.clear();
}

} // namespace os
