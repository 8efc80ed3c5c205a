// Processes from Windows command lines, started on the host with fork and
// exec. The child tells the parent through a close-on-exec pipe when its
// exec failed, so that a program that cannot start is a failed
// process_create, never a child that exits 127. Open files are not passed
// on to the child (CreateProcess without inherited handles); the
// environment is, WINEPREFIX with it.

#include "os/process.h"
#include "os/posix/backend.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <optional>

#include "os/code_page.h"
#include "os/error.h"
#include "os/path.h"

namespace os {
namespace {

// A child killed by a signal reports this with the signal number in the
// low bits, in the range of Windows' error status codes.
constexpr std::uint32_t killed_by_signal = 0xC0000000;

enum class Kind { native, windows };

constexpr bool is_separator(char c) {
  return c == '\\' || c == '/';
}

bool has_directory(std::string_view name) {
  return name.find_first_of("\\/:") != std::string_view::npos;
}

bool has_extension(std::string_view name) {
  const std::size_t start = name.find_last_of("\\/:");
  const std::string_view last = start == std::string_view::npos ? name : name.substr(start + 1);
  return last.find('.') != std::string_view::npos;
}

std::string join(std::string_view dir, std::string_view name) {
  std::string path(dir);
  if (!path.empty() && !is_separator(path.back())) {
    path += '\\';
  }
  path += name;
  return path;
}

std::string parent_of(std::string_view win_path) {
  const std::size_t slash = win_path.find_last_of("\\/");
  return std::string(slash == std::string_view::npos ? std::string_view{} : win_path.substr(0, slash + 1));
}

bool is_regular_file(const std::string& host_path) {
  struct stat st {};
  return ::stat(host_path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The host path of the program file. With `search`, a name without a
// directory part is looked for where CreateProcess looks: the calling
// program's directory, the current directory, the system directory and the
// Windows directory. Without it the name is taken relative to the current
// directory, as _spawnv takes it.
std::optional<std::string> find_program(std::string_view name, bool search) {
  std::string file(name);
  if (!has_extension(file)) {
    file += ".exe";
  }
  if (!search || has_directory(file)) {
    const std::optional<std::string> host = path_to_host(file);
    if (!host) {
      return std::nullopt; // path_to_host said why
    }
    if (is_regular_file(*host)) {
      return host;
    }
  } else {
    const std::string windows = windows_directory();
    const std::array<std::string, 4> dirs{parent_of(program_path()), dir_get_current(),
                                          join(windows, "system32"), windows};
    for (const std::string& dir : dirs) {
      if (dir.empty()) {
        continue;
      }
      const std::optional<std::string> host = path_to_host(join(dir, file));
      if (host && is_regular_file(*host)) {
        return host;
      }
    }
  }
  set_last_error(Error::file_not_found, Errno::no_entry, "program not found: " + file);
  return std::nullopt;
}

// What the file's first bytes say it is.
std::optional<Kind> classify(const std::string& host_path) {
  const int fd = ::open(host_path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    set_last_error_from_host(errno, host_path);
    return std::nullopt;
  }
  std::array<char, 4> magic{};
  ssize_t got;
  do {
    got = ::read(fd, magic.data(), magic.size());
  } while (got < 0 && errno == EINTR);
  ::close(fd);
  const std::string_view head(magic.data(), got > 0 ? static_cast<std::size_t>(got) : 0);
  if (head == std::string_view("\x7f"
                               "ELF",
                               4) ||
      head.starts_with("#!")) {
    return Kind::native;
  }
  if (head.starts_with("MZ")) {
    return Kind::windows;
  }
  set_last_error(Error::bad_exe_format, Errno::exec_format,
                 "not a program this machine can start: " + host_path);
  return std::nullopt;
}

std::optional<std::string> find_on_host_path(std::string_view program) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) {
      continue;
    }
    std::string candidate(dir);
    candidate += '/';
    candidate += program;
    if (::access(candidate.c_str(), X_OK) == 0 && is_regular_file(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

// What the child reports through the pipe when it could not start.
struct ChildFailure {
  int in_exec = 0; // 0: changing directory, 1: exec
  int host_errno = 0;
};

void report_child_failure(const ChildFailure& failure) {
  const std::string what = failure.in_exec ? "starting the program" : "the working directory";
  switch (failure.host_errno) {
  case ENOENT:
    if (failure.in_exec) {
      set_last_error(Error::file_not_found, Errno::no_entry, "program not found");
    } else {
      set_last_error(Error::path_not_found, Errno::no_entry, "working directory not found");
    }
    break;
  case ENOEXEC:
    set_last_error(Error::bad_exe_format, Errno::exec_format, "not a program this machine can start");
    break;
  default:
    set_last_error_from_host(failure.host_errno, what);
  }
}

// Starts `program` (a host path) with `argv`; `host_cwd` empty keeps ours.
int start(const std::string& program, const std::vector<std::string>& argv, const std::string& host_cwd,
          Process& out) {
  // Everything the child needs is built before the fork: after it the child
  // may only make async-signal-safe calls.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) {
    args.push_back(const_cast<char*>(arg.c_str()));
  }
  args.push_back(nullptr);

  std::array<int, 2> pipe_fds{};
  if (::pipe2(pipe_fds.data(), O_CLOEXEC) != 0) {
    set_last_error_from_host(errno, "process pipe");
    return -1;
  }
  dir_listing_forget(); // the child may change any directory
  const pid_t pid = ::fork();
  if (pid < 0) {
    set_last_error_from_host(errno, "new process");
    ::close(pipe_fds[0]);
    ::close(pipe_fds[1]);
    return -1;
  }
  if (pid == 0) {
    ChildFailure failure;
    if (host_cwd.empty() || ::chdir(host_cwd.c_str()) == 0) {
      // Handles are not inherited: every descriptor but the standard three
      // closes on exec (the pipe already does).
      ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
      ::execv(program.c_str(), args.data());
      failure.in_exec = 1;
    }
    failure.host_errno = errno;
    [[maybe_unused]] const ssize_t sent = ::write(pipe_fds[1], &failure, sizeof failure);
    ::_exit(127);
  }
  ::close(pipe_fds[1]);
  ChildFailure failure;
  ssize_t got;
  do {
    got = ::read(pipe_fds[0], &failure, sizeof failure);
  } while (got < 0 && errno == EINTR);
  ::close(pipe_fds[0]);
  if (got == static_cast<ssize_t>(sizeof failure)) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    report_child_failure(failure);
    return -1;
  }
  out = Process{handle_of(pid), true, 0};
  clear_last_error();
  return 0;
}

// The host argument vector for a program found at `host_path`, given the
// Windows argument vector (its first entry as the caller wrote it).
std::optional<std::vector<std::string>> host_argv(const std::string& host_path, Kind kind,
                                                  const std::vector<std::string>& args,
                                                  std::string& program) {
  // The arguments are ANSI text; a host program (wine included) reads its
  // arguments as the host's text.
  std::vector<std::string> host_args;
  host_args.reserve(args.size());
  for (const std::string& arg : args) {
    host_args.push_back(host_text_from_ansi(arg));
  }
  if (kind == Kind::native) {
    program = host_path;
    return host_args;
  }
  const std::optional<std::string> wine = find_on_host_path("wine");
  if (!wine) {
    set_last_error(Error::bad_exe_format, Errno::exec_format,
                   "a Windows program needs wine, which is not installed: " + host_path);
    return std::nullopt;
  }
  program = *wine;
  std::vector<std::string> argv{"wine", host_path};
  argv.insert(argv.end(), host_args.begin() + 1, host_args.end());
  return argv;
}

// Finds `name` and starts it with the Windows argument vector `args`.
int launch(std::string_view name, const std::vector<std::string>& args, bool search,
           const std::string& host_cwd, Process& out) {
  if (name.empty() || args.empty()) {
    set_last_error(Error::file_not_found, Errno::no_entry, "no program named on the command line");
    return -1;
  }
  const std::optional<std::string> host_path = find_program(name, search);
  if (!host_path) {
    return -1;
  }
  const std::optional<Kind> kind = classify(*host_path);
  if (!kind) {
    return -1;
  }
  std::string program;
  const std::optional<std::vector<std::string>> argv = host_argv(*host_path, *kind, args, program);
  if (!argv) {
    return -1;
  }
  return start(program, *argv, host_cwd, out);
}

// A quote that opens a quoted part which never closes; an escaped quote
// (an odd number of backslashes before it) opens nothing.
bool unbalanced_quote(std::string_view command_line) {
  bool quoted = false;
  std::size_t backslashes = 0;
  for (const char c : command_line) {
    if (c == '"' && backslashes % 2 == 0) {
      quoted = !quoted;
    }
    backslashes = c == '\\' ? backslashes + 1 : 0;
  }
  return quoted;
}

} // namespace

int process_create(std::string_view command_line, std::string_view working_dir, Process& out) {
  out = Process{};
  // The runtime would let an unclosed quote swallow the rest of the line into
  // one argument; a command line like that is a mistake in whatever built it,
  // so it is refused rather than started with arguments nobody meant.
  if (unbalanced_quote(command_line)) {
    set_last_error(Error::invalid_parameter, Errno::invalid,
                   "unbalanced quote in command line: " + std::string(command_line));
    return -1;
  }
  // CreateProcess takes the program name after any leading blanks.
  const std::size_t first = command_line.find_first_not_of(" \t");
  const std::vector<std::string> args =
      command_line_split(first == std::string_view::npos ? std::string_view{} : command_line.substr(first));

  std::string host_cwd;
  if (!working_dir.empty()) {
    const std::optional<std::string> dir = path_to_host(working_dir);
    struct stat st {};
    if (!dir || ::stat(dir->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
      set_last_error(Error::path_not_found, Errno::no_entry,
                     "working directory not found: " + std::string(working_dir));
      return -1;
    }
    host_cwd = *dir;
  }
  return launch(args.empty() ? std::string_view{} : std::string_view(args[0]), args, true, host_cwd, out);
}

int process_wait(Process& process) {
  if (host_id_of(process.handle) <= 0) {
    set_last_error(Error::invalid_handle, Errno::invalid, "no such process");
    return -1;
  }
  if (!process.running) {
    clear_last_error(); // already ended: its exit code stands
    return 0;
  }
  int status = 0;
  pid_t done;
  do {
    done = ::waitpid(host_id_of(process.handle), &status, 0);
  } while (done < 0 && errno == EINTR);
  if (done < 0) {
    set_last_error(Error::invalid_handle, Errno::invalid, "not a child process of this program");
    return -1;
  }
  process.running = false;
  if (WIFEXITED(status)) {
    process.exit_code = static_cast<std::uint32_t>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    process.exit_code = killed_by_signal | static_cast<std::uint32_t>(WTERMSIG(status));
  }
  clear_last_error();
  return 0;
}

int process_spawn(bool wait, const std::vector<std::string>& argv) {
  if (argv.empty()) {
    set_last_error(Error::invalid_parameter, Errno::invalid, "no program to start");
    return -1;
  }
  // The runtime joins the arguments with single blanks and quotes nothing;
  // the child splits that command line again.
  std::string command_line;
  for (const std::string& arg : argv) {
    if (&arg != &argv.front()) {
      command_line += ' ';
    }
    command_line += arg;
  }
  Process process;
  if (launch(argv[0], command_line_split(command_line), false, {}, process) != 0) {
    return -1;
  }
  if (!wait) {
    return host_id_of(process.handle);
  }
  if (process_wait(process) != 0) {
    return -1;
  }
  return static_cast<int>(process.exit_code);
}

} // namespace os
