/*
 * Walks a host directory tree into a PackPlan: the root key '.' is entered first, each directory
 * met gets its own entry, and each regular file is added to its parent's entry with its host path
 * as source, so its bytes are read only when the archive is written. dir_of maps each upper-cased
 * backslash key to its index in plan.directories, so a file finds its directory in one lookup and
 * no directory is added twice.
 */
#include "tools/packing/source_tree.h"

#include <map>

#include "os/ascii.h"

std::string pack_key(std::string text) {
  for (char& c : text) {
    c = os::ascii_upper(c);
  }
  return text;
}

std::string source_tree_scan(const std::filesystem::path& root, PackPlan& plan) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(root, ec))
    return "not a directory: " + root.string();
  plan = {};
  std::map<std::string, std::size_t> dir_of; // key -> index in plan
  plan.directories.push_back({ARC_ROOT_KEY, {}});
  dir_of[ARC_ROOT_KEY] = 0;

  fs::recursive_directory_iterator it(root, fs::directory_options::none, ec);
  if (ec)
    return "cannot read " + root.string() + ": " + ec.message();
  // Errors from increment arrive through ec, not as exceptions, so ec is checked on every pass.
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec)
      return "cannot read " + root.string() + ": " + ec.message();
    const fs::path relative = it->path().lexically_relative(root);
    std::string key;
    // Components are upper-cased and joined with backslashes: host 'art/sub/x.bmp' becomes
    // 'ART\SUB\X.BMP', with parent 'ART\SUB' and leaf 'X.BMP'.
    for (const fs::path& part : relative) {
      if (!key.empty())
        key += '\\';
      key += pack_key(part.string());
    }
    const std::size_t slash = key.rfind('\\');
    const std::string parent = slash == std::string::npos ? ARC_ROOT_KEY : key.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? key : key.substr(slash + 1);
    if (it->is_directory(ec)) {
      if (!dir_of.contains(key)) {
        dir_of[key] = plan.directories.size();
        plan.directories.push_back({key, {}});
      }
    } else if (it->is_regular_file(ec)) {
      auto found = dir_of.find(parent);
      // If a file's parent was not yet recorded, its entry is created here, so no member is lost.
      if (found == dir_of.end()) { // directories are visited before their files
        found = dir_of.emplace(parent, plan.directories.size()).first;
        plan.directories.push_back({parent, {}});
      }
      plan.directories[found->second].members.push_back({leaf, it->path(), {}});
    } else {
      return "not a regular file or directory: " + it->path().string();
    }
  }
  return {};
}
