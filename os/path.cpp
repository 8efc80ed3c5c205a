#include "os/path.h"

#include "os/ascii.h"
#include "os/error.h"
#include "os/path_parts.h"

#include <vector>

namespace os {

namespace {

constexpr bool is_separator(char c) {
  return c == '\\' || c == '/';
}

std::optional<std::string> fail(Error error, Errno crt, std::string text) {
  set_last_error(error, crt, text);
  return std::nullopt;
}

std::string too_long_text(std::string_view path) {
  return "the path '" + std::string(path.substr(0, 40)) + "...' is " + std::to_string(MAX_PATH_LEN) +
         " characters or longer";
}

// Whether `path` is already what path_full makes of it: a drive letter in
// upper case, one backslash after the colon and between names, and no
// name that the normalisation would drop or change ("", ".", "..", a name
// ending in a dot or a blank). Most paths a program passes on are full
// ones it got from path_full; they are taken as they are.
bool is_full_path(std::string_view path) {
  if (path.size() < 3 || path[0] < 'A' || path[0] > 'Z' || path[1] != ':' || path[2] != '\\')
    return false;
  if (path.size() == 3)
    return true;
  char previous = '\\';
  for (const char c : path.substr(3)) {
    if (c == '/' || (c == '\\' && (previous == '\\' || previous == '.' || previous == ' ')))
      return false;
    previous = c;
  }
  return previous != '\\' && previous != '.' && previous != ' ';
}

} // namespace

void path_components_push(std::vector<std::string>& parts, std::string_view text) {
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = start;
    while (end < text.size() && !is_separator(text[end]))
      ++end;
    std::string_view name = text.substr(start, end - start);
    if (name == "..") {
      if (!parts.empty())
        parts.pop_back();
    } else if (name != ".") {
      while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.remove_suffix(1);
      if (!name.empty())
        parts.emplace_back(name);
    }
    start = end + 1;
  }
}

std::string path_from_components(char drive, const std::vector<std::string>& parts) {
  std::string out{drive, ':', '\\'};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      out += '\\';
    out += parts[i];
  }
  return out;
}

std::optional<std::string> path_full(std::string_view path) {
  if (path.empty())
    return fail(Error::path_not_found, Errno::no_entry, "empty path");
  if (path.size() >= MAX_PATH_LEN)
    return fail(Error::filename_too_long, Errno::name_too_long, too_long_text(path));
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1]))
    return fail(Error::path_not_found, Errno::no_entry,
                "network and device paths are not supported: '" + std::string(path) + "'");

  if (is_full_path(path))
    return std::string(path);

  std::vector<std::string> parts;
  char drive = 0;
  std::string_view rest = path;
  if (path.size() >= 2 && path[1] == ':') {
    if (!ascii_is_letter(path[0]))
      return fail(Error::invalid_name, Errno::invalid,
                  "'" + std::string(path) + "' has no valid drive letter");
    drive = ascii_upper(path[0]);
    rest = path.substr(2);
    // "C:x" is relative to the current directory when that is on C:, and to
    // the root of C: otherwise (there is one current directory, not one per
    // drive).
    if (rest.empty() || !is_separator(rest.front())) {
      const std::string current = dir_get_current();
      if (ascii_upper(current[0]) == drive)
        path_components_push(parts, std::string_view(current).substr(2));
    }
  } else {
    const std::string current = dir_get_current();
    drive = ascii_upper(current[0]);
    if (!is_separator(path.front()))
      path_components_push(parts, std::string_view(current).substr(2));
  }
  path_components_push(parts, rest);
  std::string full = path_from_components(drive, parts);
  if (full.size() >= MAX_PATH_LEN)
    return fail(Error::filename_too_long, Errno::name_too_long, too_long_text(full));
  return full;
}

std::string windows_directory() {
  return "C:\\windows";
}

} // namespace os
