#include "os/registry_hive.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "os/ascii.h"
#include "os/machine.h"
#include "os/posix/backend.h"
#include "os/wine_server.h"

namespace os {
namespace {

std::array<RegHive, 2> g_hives;
// The refusal for a running Wine server goes to standard error once per
// machine start, however many writes it stops.
bool g_server_reported = false;

RegHive& hive_state(Hive hive) {
  return g_hives[hive == Hive::local_machine ? 0 : 1];
}

std::string_view hive_file(Hive hive) {
  return hive == Hive::local_machine ? "system.reg" : "user.reg";
}

// The root a new file names in its header, in the spelling of the files
// that the machine creates.
std::string_view hive_root_text(Hive hive) {
  return hive == Hive::local_machine ? "REGISTRY\\\\Machine" : "REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000";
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

// The index entry of a child: its parent's number and its name folded to
// lower case.
std::string child_key(std::size_t parent, std::string_view name) {
  std::string key = std::to_string(parent);
  key += '\\';
  for (char c : name)
    key += ascii_lower(c);
  return key;
}

std::size_t add_child(RegHive& state, std::size_t node, std::string_view name) {
  state.nodes.push_back(RegKeyNode{std::string(name), node, {}, {}});
  std::size_t child = state.nodes.size() - 1;
  state.nodes[node].children.push_back(child);
  state.child_index.emplace(child_key(node, name), child);
  return child;
}

// Files block number `block` under its key. `chain` holds the nodes of the
// path filed last: the parts this path shares with it are not looked up
// again (Wine writes keys sorted, so neighbours share most of their path).
std::size_t file_block(RegHive& state, std::size_t block, std::vector<std::size_t>& chain) {
  std::vector<std::string_view> parts = regfile_split_path(state.file.blocks[block].path);
  std::size_t shared = 0;
  while (shared < parts.size() && shared < chain.size() &&
         reg_same_name(state.nodes[chain[shared]].name, parts[shared]))
    ++shared;
  chain.resize(shared);
  std::size_t node = shared ? chain.back() : 0;
  for (std::size_t i = shared; i < parts.size(); ++i) {
    std::optional<std::size_t> child = reg_hive_child(state, node, parts[i]);
    node = child ? *child : add_child(state, node, parts[i]);
    chain.push_back(node);
  }
  state.nodes[node].blocks.push_back(block);
  return node;
}

void build_index(RegHive& state) {
  state.nodes.assign(1, RegKeyNode{});
  state.child_index.clear();
  std::vector<std::size_t> chain;
  for (std::size_t i = 0; i < state.file.blocks.size(); ++i)
    file_block(state, i, chain);
}

std::optional<RegFileStamp> stat_file(const std::string& path, int& host_errno) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    host_errno = errno;
    if (errno == ENOENT)
      return RegFileStamp{};
    return std::nullopt;
  }
  return RegFileStamp{true, st.st_dev, st.st_ino, st.st_size,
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

// A batch of changes (reg_batch_begin .. reg_batch_end): the prefix stays
// locked, and changed hives are written once, at the end.
std::optional<PrefixLock> g_batch_lock;
// Batches begun and not yet ended: only the outermost end writes.
int g_batch_depth = 0;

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
Error save(RegHive& state) {
  const std::string& path = state.host_path;
  std::string temp = path + "." + std::to_string(::getpid()) + ".tmp";
  dir_listing_forget();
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
  std::optional<RegFileStamp> stamp = stat_file(path, ignored);
  state.stamp = stamp ? *stamp : RegFileStamp{};
  return Error::none;
}

} // namespace

bool reg_same_name(std::string_view a, std::string_view b) {
  return ascii_equal_ignoring_case(a, b);
}

std::optional<std::size_t> reg_hive_child(const RegHive& state, std::size_t node, std::string_view name) {
  auto found = state.child_index.find(child_key(node, name));
  if (found == state.child_index.end())
    return std::nullopt;
  return found->second;
}

std::size_t reg_hive_index_block(RegHive& state, std::size_t block) {
  std::vector<std::size_t> chain;
  return file_block(state, block, chain);
}

RegHive* reg_hive_load(Hive hive) {
  if (machine_start() != 0)
    return nullptr;
  RegHive& state = hive_state(hive);
  std::string path = machine_prefix() + "/" + std::string(hive_file(hive));
  int host_errno = 0;
  std::optional<RegFileStamp> stamp = stat_file(path, host_errno);
  if (!stamp) {
    fail_host(host_errno, "cannot read the registry file " + path);
    return nullptr;
  }
  // Changes a batch holds are newer than the file; nobody else writes it
  // while the batch keeps the prefix locked.
  if (state.loaded && state.host_path == path && (state.stamp == *stamp || state.pending))
    return &state;

  state = RegHive{};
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
    state = RegHive{};
    fail(Error::registry_corrupt, "The registry file " + path + " is damaged (" + problem +
                                      "); it is left as it is until it is repaired.");
    return nullptr;
  }
  state.stamp = *stamp;
  build_index(state);
  state.loaded = true;
  return &state;
}

namespace {

// Error::sharing_violation with the text that names the prefix and how to
// free it while a Wine server runs for it, else Error::none.
Error check_no_server(const std::string& prefix) {
  std::string server_dir;
  if (!wine_server_running(prefix, server_dir))
    return Error::none;
  return fail(Error::sharing_violation, "Wine is running for the prefix " + prefix +
                                            ": close its programs (or run `wineserver -k`) and try again");
}

} // namespace

Error reg_check_writable() {
  if (machine_start() != 0)
    return last_error();
  if (check_no_server(machine_prefix()) != Error::none)
    return last_error();
  return succeed();
}

namespace {

// Error::none when the prefix may be changed now; else the refusal, said
// on standard error the first time.
Error check_writable_now(const std::string& prefix) {
  if (check_no_server(prefix) == Error::none)
    return Error::none;
  if (!g_server_reported) {
    std::fprintf(stderr, "%s\n", last_error_text().c_str());
    g_server_reported = true;
  }
  return last_error();
}

// Writes a hive whose changes a batch held; on failure the parsed copy
// is read again next time.
Error save_pending(RegHive& state) {
  state.pending = false;
  const Error result = save(state);
  if (result != Error::none)
    state.loaded = false;
  return result;
}

} // namespace

Error reg_hive_change(Hive hive, const std::function<Error(RegHive&)>& change) {
  if (machine_start() != 0)
    return last_error();
  const std::string& prefix = machine_prefix();
  std::optional<PrefixLock> lock;
  if (!g_batch_lock) {
    if (check_writable_now(prefix) != Error::none)
      return last_error();
    lock.emplace(prefix);
    if (!lock->held())
      return fail_host(errno, "cannot lock the prefix " + prefix);
  }
  RegHive* state = reg_hive_load(hive);
  if (state == nullptr)
    return last_error();
  Error result = change(*state);
  if (result == REG_HIVE_UNCHANGED)
    return succeed();
  if (result == Error::none && g_batch_lock) {
    state->pending = true;
    return succeed();
  }
  if (result == Error::none)
    result = save(*state);
  // The parsed copy no longer matches the disk: read it again next time.
  // A change refuses before it touches the copy, so one that a batch holds
  // stays.
  if (result != Error::none && !state->pending)
    state->loaded = false;
  return result != Error::none ? result : succeed();
}

Error reg_batch_begin() {
  if (g_batch_lock) {
    ++g_batch_depth;
    return succeed();
  }
  if (machine_start() != 0)
    return last_error();
  const std::string& prefix = machine_prefix();
  if (check_writable_now(prefix) != Error::none)
    return last_error();
  g_batch_lock.emplace(prefix);
  if (!g_batch_lock->held()) {
    g_batch_lock.reset();
    return fail_host(errno, "cannot lock the prefix " + prefix);
  }
  g_batch_depth = 1;
  return succeed();
}

Error reg_batch_end() {
  if (!g_batch_lock || --g_batch_depth > 0)
    return succeed();
  Error result = Error::none;
  std::string text;
  for (RegHive& hive : g_hives) {
    if (hive.pending && save_pending(hive) != Error::none && result == Error::none) {
      result = last_error();
      text = last_error_text();
    }
  }
  g_batch_lock.reset();
  if (result != Error::none)
    return fail(result, text);
  return succeed();
}

void reg_hive_reset() {
  g_batch_lock.reset();
  g_batch_depth = 0;
  for (RegHive& hive : g_hives)
    hive = RegHive{};
  g_server_reported = false;
}

} // namespace os
