#include "os/registry.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/machine.h"
#include "os/registry_file.h"
#include "os/wine_server.h"

namespace os {
namespace {

// What identifies the file we parsed: a writer that replaces it by rename
// changes the inode, one that rewrites it in place changes size or mtime.
struct FileStamp {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

// A key of the parsed file. Keys that only appear as parents of other keys'
// paths have no blocks of their own.
struct KeyNode {
  std::string name;
  std::size_t parent = 0;
  std::vector<std::size_t> children;
  std::vector<std::size_t> blocks;
};

struct HiveState {
  bool loaded = false;
  std::string host_path;
  FileStamp stamp;
  RegFile file;
  std::vector<KeyNode> nodes; // nodes[0] is the hive's root
};

std::array<HiveState, 2> g_hives;
// The refusal for a running Wine server goes to standard error once per
// machine start, however many writes it stops.
bool g_server_reported = false;

HiveState& hive_state(Hive hive) {
  return g_hives[hive == Hive::local_machine ? 0 : 1];
}

std::string_view hive_name(Hive hive) {
  return hive == Hive::local_machine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

std::string_view hive_file(Hive hive) {
  return hive == Hive::local_machine ? "system.reg" : "user.reg";
}

// The root a new file names in its header, in the spelling of the files
// that the machine creates.
std::string_view hive_root_text(Hive hive) {
  return hive == Hive::local_machine ? "REGISTRY\\\\Machine" : "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000";
}

char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (ascii_lower(a[i]) != ascii_lower(b[i]))
      return false;
  return true;
}

std::string key_text(Hive hive, std::string_view path) {
  std::string text(hive_name(hive));
  if (!path.empty()) {
    text += '\\';
    text += path;
  }
  return text;
}

Error fail(Error error, std::string_view text) {
  set_last_error(error, Errno::none, text);
  return error;
}

Error fail_host(int host_errno, const std::string& what) {
  set_last_error_from_host(host_errno, what);
  Error error = last_error();
  return error == Error::none ? Error::access_denied : error;
}

Error succeed() {
  clear_last_error();
  return Error::none;
}

std::optional<std::size_t> child_named(const HiveState& state, std::size_t node, std::string_view name) {
  for (std::size_t child : state.nodes[node].children)
    if (same_name(state.nodes[child].name, name))
      return child;
  return std::nullopt;
}

std::size_t add_child(HiveState& state, std::size_t node, std::string_view name) {
  state.nodes.push_back(KeyNode{std::string(name), node, {}, {}});
  std::size_t child = state.nodes.size() - 1;
  state.nodes[node].children.push_back(child);
  return child;
}

// Files the block under its key, making the key and its parents as needed.
std::size_t index_block(HiveState& state, std::size_t block) {
  std::size_t node = 0;
  for (std::string_view part : regfile_split_path(state.file.blocks[block].path)) {
    std::optional<std::size_t> child = child_named(state, node, part);
    node = child ? *child : add_child(state, node, part);
  }
  state.nodes[node].blocks.push_back(block);
  return node;
}

void build_index(HiveState& state) {
  state.nodes.assign(1, KeyNode{});
  for (std::size_t i = 0; i < state.file.blocks.size(); ++i)
    index_block(state, i);
}

std::optional<FileStamp> stat_file(const std::string& path, int& host_errno) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    host_errno = errno;
    if (errno == ENOENT)
      return FileStamp{};
    return std::nullopt;
  }
  return FileStamp{true, st.st_dev, st.st_ino, st.st_size,
                   static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

bool read_file(const std::string& path, std::string& out, int& host_errno) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    host_errno = errno;
    return false;
  }
  out.clear();
  std::array<char, 65536> buffer{};
  for (;;) {
    ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0) {
      host_errno = errno;
      ::close(fd);
      return false;
    }
    if (got == 0)
      break;
    out.append(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(fd);
  return true;
}

// The hive as it is on disk now: parsed again whenever the file changed
// since we read it. nullptr with the last error set when the prefix is
// unusable or the file cannot be read or parsed.
HiveState* load(Hive hive) {
  if (machine_start() != 0)
    return nullptr;
  HiveState& state = hive_state(hive);
  std::string path = machine_prefix() + "/" + std::string(hive_file(hive));
  int host_errno = 0;
  std::optional<FileStamp> stamp = stat_file(path, host_errno);
  if (!stamp) {
    fail_host(host_errno, "cannot read the registry file " + path);
    return nullptr;
  }
  if (state.loaded && state.host_path == path && state.stamp == *stamp)
    return &state;

  state = HiveState{};
  state.host_path = path;
  std::string text;
  if (!stamp->exists) {
    // No file yet: no keys; the first change writes the file.
    text = regfile_format_header(hive_root_text(hive));
  } else if (!read_file(path, text, host_errno)) {
    fail_host(host_errno, "cannot read the registry file " + path);
    return nullptr;
  }
  std::string problem;
  if (!regfile_parse(text, state.file, problem)) {
    state = HiveState{};
    fail(Error::registry_corrupt, "The registry file " + path + " is damaged (" + problem +
                                      "); it is left as it is until it is repaired.");
    return nullptr;
  }
  state.stamp = *stamp;
  build_index(state);
  state.loaded = true;
  return &state;
}

std::vector<std::string_view> full_path(const RegKey& key, std::string_view subkey) {
  std::vector<std::string_view> parts = regfile_split_path(key.path);
  for (std::string_view part : regfile_split_path(subkey))
    parts.push_back(part);
  return parts;
}

// Walks as far as the path exists; `depth` tells how many parts matched.
std::size_t walk(const HiveState& state, const std::vector<std::string_view>& parts, std::size_t& depth) {
  std::size_t node = 0;
  for (depth = 0; depth < parts.size(); ++depth) {
    std::optional<std::size_t> child = child_named(state, node, parts[depth]);
    if (!child)
      break;
    node = *child;
  }
  return node;
}

// The key's path as stored, followed by the given spelling of the parts
// that do not exist yet.
std::string spelled_path(const HiveState& state, const std::vector<std::string_view>& parts) {
  std::string path;
  std::size_t node = 0;
  for (std::string_view part : parts) {
    std::optional<std::size_t> child = node == SIZE_MAX ? std::nullopt : child_named(state, node, part);
    node = child ? *child : SIZE_MAX;
    if (!path.empty())
      path += '\\';
    path += child ? std::string_view(state.nodes[*child].name) : part;
  }
  return path;
}

std::optional<std::size_t> find_key(const HiveState& state, const std::vector<std::string_view>& parts) {
  std::size_t depth = 0;
  std::size_t node = walk(state, parts, depth);
  if (depth != parts.size())
    return std::nullopt;
  return node;
}

Error missing_key(Hive hive, std::string_view path) {
  return fail(Error::file_not_found, "The registry key " + key_text(hive, path) + " does not exist.");
}

struct ValueAt {
  std::size_t block;
  std::size_t line;
};

// Every line of the key that sets `name`; the last one is the one in force,
// as for Wine, which reads the file from top to bottom.
std::vector<ValueAt> find_values(const HiveState& state, std::size_t node, std::string_view name) {
  std::vector<ValueAt> found;
  for (std::size_t block : state.nodes[node].blocks) {
    const std::vector<RegLine>& lines = state.file.blocks[block].lines;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i].kind == RegLineKind::value && same_name(lines[i].value.name, name))
        found.push_back({block, i});
  }
  return found;
}

bool is_blank_line(const RegLine& line) {
  return line.kind == RegLineKind::other && line.raw.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::vector<RegLine>& last_lines(RegFile& file) {
  return file.blocks.empty() ? file.prelude : file.blocks.back().lines;
}

void end_with_newline(std::vector<RegLine>& lines) {
  if (!lines.empty() && !lines.back().raw.empty() && lines.back().raw.back() != '\n')
    lines.back().raw += '\n';
}

// Appends "[path] <now>" and "#time=" as a new block, set off by blank
// lines as Wine sets off its keys; returns the key's node.
std::size_t append_block(HiveState& state, std::string_view path) {
  std::vector<RegLine>& tail = last_lines(state.file);
  end_with_newline(tail);
  if (tail.empty() || !is_blank_line(tail.back()))
    tail.push_back({RegLineKind::other, "\n", {}});
  std::string header = regfile_format_key(path, static_cast<std::int64_t>(std::time(nullptr)));
  std::size_t split = header.find('\n') + 1;
  RegBlock block;
  block.path = std::string(path);
  block.lines.push_back({RegLineKind::key, header.substr(0, split), {}});
  block.lines.push_back({RegLineKind::option, header.substr(split), {}});
  block.lines.push_back({RegLineKind::other, "\n", {}});
  state.file.blocks.push_back(std::move(block));
  return index_block(state, state.file.blocks.size() - 1);
}

// The key's path as stored, parents first.
std::string node_path(const HiveState& state, std::size_t node) {
  std::vector<std::size_t> chain;
  for (; node != 0; node = state.nodes[node].parent)
    chain.push_back(node);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty())
      path += '\\';
    path += state.nodes[*it].name;
  }
  return path;
}

// Adds a value line after the last key, option or value line of the key's
// last block, so that it stays inside the block and before its blank lines.
// A key that so far only stood in other keys' paths gets its own block.
void insert_value(HiveState& state, std::size_t node, const RegValue& value) {
  if (state.nodes[node].blocks.empty())
    append_block(state, node_path(state, node));
  std::vector<RegLine>& lines = state.file.blocks[state.nodes[node].blocks.back()].lines;
  std::size_t at = lines.size();
  while (at > 1 && lines[at - 1].kind == RegLineKind::other)
    --at;
  if (lines[at - 1].raw.empty() || lines[at - 1].raw.back() != '\n')
    lines[at - 1].raw += '\n';
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at),
               RegLine{RegLineKind::value, regfile_format_value(value), value});
}

// Holds the prefix directory's flock for a read-modify-write of a hive, so
// that two of our processes never interleave their changes.
class PrefixLock {
public:
  explicit PrefixLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~PrefixLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  PrefixLock(const PrefixLock&) = delete;
  PrefixLock& operator=(const PrefixLock&) = delete;
  bool held() const { return fd_ >= 0; }

private:
  int fd_;
};

bool write_all(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the hive through a temporary file in the same directory, flushed
// to disk before it replaces the old file by rename.
Error save(HiveState& state) {
  const std::string& path = state.host_path;
  std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  ::unlink(temp.c_str());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0)
    return fail_host(errno, "cannot write the registry file " + path);
  struct stat old {};
  if (state.stamp.exists && ::stat(path.c_str(), &old) == 0)
    ::fchmod(fd, old.st_mode & 07777);
  bool ok = write_all(fd, regfile_serialize(state.file)) && ::fsync(fd) == 0;
  int host_errno = errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    host_errno = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    host_errno = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return fail_host(host_errno, "cannot write the registry file " + path);
  }
  std::string dir = path.substr(0, path.rfind('/'));
  int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd >= 0) {
    ::fsync(dir_fd);
    ::close(dir_fd);
  }
  int ignored = 0;
  std::optional<FileStamp> stamp = stat_file(path, ignored);
  state.stamp = stamp ? *stamp : FileStamp{};
  return Error::none;
}

// Runs a change on the hive as it is on disk, then writes it back. The
// change returns Error::none to have the file written, anything else to
// leave it alone (with its own last error set), or `unchanged` for nothing
// to write.
constexpr Error UNCHANGED = static_cast<Error>(0xFFFFFFFF);

Error change_hive(Hive hive, const std::function<Error(HiveState&)>& change) {
  if (machine_start() != 0)
    return last_error();
  const std::string& prefix = machine_prefix();
  std::string server_dir;
  if (wine_server_running(prefix, server_dir)) {
    std::string text = "Wine is running for the prefix " + prefix +
                       ": close its programs (or run `wineserver -k`) and try again";
    if (!g_server_reported) {
      std::fprintf(stderr, "%s\n", text.c_str());
      g_server_reported = true;
    }
    return fail(Error::sharing_violation, text);
  }
  PrefixLock lock(prefix);
  if (!lock.held())
    return fail_host(errno, "cannot lock the prefix " + prefix);
  HiveState* state = load(hive);
  if (state == nullptr)
    return last_error();
  Error result = change(*state);
  if (result == UNCHANGED)
    return succeed();
  if (result == Error::none)
    result = save(*state);
  if (result != Error::none) {
    // The parsed copy no longer matches the disk: read it again next time.
    state->loaded = false;
    return result;
  }
  return succeed();
}

} // namespace

Error reg_open_key(const RegKey& parent, std::string_view subkey, RegKey& out) {
  HiveState* state = load(parent.hive);
  if (state == nullptr)
    return last_error();
  std::vector<std::string_view> parts = full_path(parent, subkey);
  if (!find_key(*state, parts))
    return missing_key(parent.hive, spelled_path(*state, parts));
  out = RegKey{parent.hive, spelled_path(*state, parts)};
  return succeed();
}

Error reg_create_key(const RegKey& parent, std::string_view subkey, RegKey& out, bool& created) {
  HiveState* state = load(parent.hive);
  if (state == nullptr)
    return last_error();
  std::vector<std::string_view> parts = full_path(parent, subkey);
  if (find_key(*state, parts)) {
    out = RegKey{parent.hive, spelled_path(*state, parts)};
    created = false;
    return succeed();
  }
  bool made = false;
  std::string path;
  Error error = change_hive(parent.hive, [&](HiveState& hive) {
    path = spelled_path(hive, parts);
    if (find_key(hive, parts))
      return UNCHANGED;
    // The one block of the new key makes its missing parents too, as Wine
    // reads a key's path.
    append_block(hive, path);
    made = true;
    return Error::none;
  });
  if (error != Error::none)
    return error;
  out = RegKey{parent.hive, path};
  created = made;
  return Error::none;
}

Error reg_query_string(const RegKey& key, std::string_view name, std::string& out) {
  HiveState* state = load(key.hive);
  if (state == nullptr)
    return last_error();
  std::optional<std::size_t> node = find_key(*state, full_path(key, {}));
  if (!node)
    return missing_key(key.hive, key.path);
  std::vector<ValueAt> found = find_values(*state, *node, name);
  if (found.empty())
    return fail(Error::file_not_found, "The registry key " + key_text(key.hive, key.path) +
                                           " has no value \"" + std::string(name) + "\".");
  const RegValue& value = state->file.blocks[found.back().block].lines[found.back().line].value;
  if (value.type != REG_TYPE_SZ && value.type != REG_TYPE_EXPAND_SZ)
    return fail(Error::invalid_parameter, "The registry value \"" + std::string(name) + "\" of " +
                                              key_text(key.hive, key.path) + " is not a string.");
  out = regfile_value_text(value);
  return succeed();
}

Error reg_set_string(const RegKey& key, std::string_view name, std::string_view value) {
  std::string owned_name(name);
  std::string owned_value(value);
  return change_hive(key.hive, [&](HiveState& state) {
    std::optional<std::size_t> node = find_key(state, full_path(key, {}));
    if (!node)
      return missing_key(key.hive, key.path);
    std::vector<ValueAt> found = find_values(state, *node, owned_name);
    if (found.empty()) {
      insert_value(state, *node, regfile_string_value(owned_name, owned_value));
      return Error::none;
    }
    RegLine& line = state.file.blocks[found.back().block].lines[found.back().line];
    // The value keeps the spelling of its name.
    RegValue updated = regfile_string_value(line.value.name, owned_value);
    if (updated == line.value)
      return UNCHANGED;
    line.raw = regfile_format_value(updated);
    line.value = std::move(updated);
    return Error::none;
  });
}

Error reg_delete_value(const RegKey& key, std::string_view name) {
  std::string owned_name(name);
  return change_hive(key.hive, [&](HiveState& state) {
    std::optional<std::size_t> node = find_key(state, full_path(key, {}));
    if (!node)
      return missing_key(key.hive, key.path);
    std::vector<ValueAt> found = find_values(state, *node, owned_name);
    if (found.empty())
      return fail(Error::file_not_found, "The registry key " + key_text(key.hive, key.path) +
                                             " has no value \"" + owned_name + "\".");
    for (auto it = found.rbegin(); it != found.rend(); ++it) {
      std::vector<RegLine>& lines = state.file.blocks[it->block].lines;
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(it->line));
    }
    return Error::none;
  });
}

Error reg_enum_key(const RegKey& key, std::uint32_t index, std::string& name) {
  HiveState* state = load(key.hive);
  if (state == nullptr)
    return last_error();
  std::optional<std::size_t> node = find_key(*state, full_path(key, {}));
  if (!node)
    return missing_key(key.hive, key.path);
  const std::vector<std::size_t>& children = state->nodes[*node].children;
  if (index >= children.size())
    return fail(Error::no_more_items, {});
  name = state->nodes[children[index]].name;
  return succeed();
}

Error reg_enum_value(const RegKey& key, std::uint32_t index, std::string& name) {
  HiveState* state = load(key.hive);
  if (state == nullptr)
    return last_error();
  std::optional<std::size_t> node = find_key(*state, full_path(key, {}));
  if (!node)
    return missing_key(key.hive, key.path);
  std::vector<std::string_view> names;
  for (std::size_t block : state->nodes[*node].blocks)
    for (const RegLine& line : state->file.blocks[block].lines) {
      if (line.kind != RegLineKind::value)
        continue;
      bool seen = false;
      for (std::string_view known : names)
        seen = seen || same_name(known, line.value.name);
      if (!seen)
        names.push_back(line.value.name);
    }
  if (index >= names.size())
    return fail(Error::no_more_items, {});
  name = std::string(names[index]);
  return succeed();
}

void reg_reset() {
  for (HiveState& state : g_hives)
    state = HiveState{};
  g_server_reported = false;
}

} // namespace os
