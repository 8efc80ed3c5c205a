// The host's error numbers in Windows terms.
#include "os/error.h"
#include "os/posix/backend.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace os {

namespace {

// Pairs the Windows error with the C runtime errno reported for the same failure.
struct Pair {
  Error error;
  Errno crt;
};

// Several host errors fold into one pair: EACCES, EPERM, EROFS, EISDIR and EXDEV all become access
// denied, and so does any errno not listed.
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

// Builds the text as what, a colon, the Windows error text, then the host's strerror in
// parentheses: ENOENT with what C:\a.txt gives C:\a.txt: followed by the file_not_found text and
// the host message. An empty what drops that prefix, and errno zero maps to none with no host
// words added.
void set_last_error_from_host(int host_errno, std::string_view what) {
  const Pair pair = pair_for_host(host_errno);
  std::string text;
  if (!what.empty()) {
    text.append(what);
    text.append(": ");
  }
  text.append(error_text(pair.error));
  // The host's own words help when one host error stands for several.
  if (host_errno != 0) {
    text.append(" (");
    text.append(std::strerror(host_errno));
    text.append(")");
  }
  set_last_error(pair.error, pair.crt, text);
}

} // namespace os
