/*
 * Joins a directory and a name as text with exactly one backslash between them.
 */
#include "os/path_join.h"

namespace os {

namespace {

constexpr bool is_separator(char c) {
  return c == '\\' || c == '/';
}

} // namespace

std::string path_join(std::string_view dir, std::string_view name) {
  while (!name.empty() && is_separator(name.front())) {
    name.remove_prefix(1);
  }
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path += dir;
  // An empty `dir` still gets the backslash, so "" and "X" make "\X".
  if (path.empty() || !is_separator(path.back())) {
    path += '\\';
  }
  path += name;
  return path;
}

} // namespace os
