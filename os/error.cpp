#include "os/error.h"

#include <cerrno>
#include <cstring>

namespace os {

namespace {

Error g_error = Error::none;
Errno g_errno = Errno::none;
std::string g_text;

// The system's own wording for the errors the layer reports (FormatMessage).
std::string_view standard_text(Error error) {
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

struct Pair {
  Error error;
  Errno crt;
};

Pair pair_for_host(int host_errno) {
  switch (host_errno) {
  case 0:
    return {Error::none, Errno::none};
  case ENOENT:
    return {Error::file_not_found, Errno::no_entry};
  case ENOTDIR:
  case ELOOP:
    return {Error::path_not_found, Errno::no_entry};
  case EEXIST:
    return {Error::already_exists, Errno::exists};
  case EACCES:
  case EPERM:
  case EROFS:
  case EISDIR:
  case EXDEV:
    return {Error::access_denied, Errno::access};
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return {Error::disk_full, Errno::no_space};
  case ENAMETOOLONG:
    return {Error::filename_too_long, Errno::name_too_long};
  case ENOTEMPTY:
    return {Error::dir_not_empty, Errno::not_empty};
  case ENOMEM:
    return {Error::not_enough_memory, Errno::no_memory};
  case EBUSY:
  case ETXTBSY:
    return {Error::sharing_violation, Errno::access};
  case ENOEXEC:
    return {Error::bad_exe_format, Errno::exec_format};
  case EBADF:
    return {Error::invalid_handle, Errno::invalid};
  case EINVAL:
  case ESPIPE:
    return {Error::invalid_parameter, Errno::invalid};
  default:
    return {Error::access_denied, Errno::access};
  }
}

} // namespace

Error last_error() {
  return g_error;
}
Errno last_errno() {
  return g_errno;
}
const std::string& last_error_text() {
  return g_text;
}

void set_last_error(Error error, Errno crt, std::string_view text) {
  g_error = error;
  g_errno = crt;
  if (error == Error::none && text.empty())
    g_text.clear();
  else if (text.empty())
    g_text = standard_text(error);
  else
    g_text = text;
}

void clear_last_error() {
  g_error = Error::none;
  g_errno = Errno::none;
  g_text.clear();
}

void set_last_error_from_host(int host_errno, std::string_view what) {
  const Pair pair = pair_for_host(host_errno);
  std::string text;
  if (!what.empty()) {
    text.append(what);
    text.append(": ");
  }
  text.append(standard_text(pair.error));
  // The host's own words help when one host error stands for several.
  if (host_errno != 0) {
    text.append(" (");
    text.append(std::strerror(host_errno));
    text.append(")");
  }
  set_last_error(pair.error, pair.crt, text);
}

} // namespace os
