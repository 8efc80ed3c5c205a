/*
 * Supports the install tests with a temporary prefix in which the built disc is linked as drive D:
 * and registered as a CD-ROM. It offers registry reads and writes through the os layer, and runs
 * child processes with the prefix in WINEPREFIX, their standard output and error captured through
 * one pipe. read_tree and digest turn a directory into a map that can be compared between runs;
 * listed_files parses a type's .lst list. Each registry call restarts the machine first, so it
 * sees what earlier child processes wrote.
 */
#include "support_install.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "os/machine.h"
#include "os/process.h"

namespace install_test {

fs::path built_disc() {
  return fs::path(DISC_BUILD_DIR) / "disc";
}

std::string read_file(const fs::path& path) {
  // A file that cannot be opened yields an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Size and FNV-1a hash: enough to tell contents apart, short enough to
// show when trees differ.
std::string digest(const std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ULL;
  for (const char c : bytes) {
    // Each byte is taken as unsigned, so bytes above 127 hash the same whether char is signed or
    // not.
    hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
  }
  return std::to_string(bytes.size()) + " bytes, hash " + std::to_string(hash);
}

Tree read_tree(const fs::path& root) {
  Tree tree;
  // A missing root gives an empty tree, so it can be compared with a tree that was expected to be
  // absent.
  if (!fs::exists(root)) {
    return tree;
  }
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    // generic_string uses '/' on every platform; directories get a trailing "/" and an empty
    // value, so a directory never compares equal to a file of the same name.
    const std::string name = fs::relative(entry.path(), root).generic_string();
    tree[entry.is_directory() ? name + "/" : name] =
        entry.is_directory() ? "" : digest(read_file(entry.path()));
  }
  return tree;
}

std::set<std::string> listed_files(const std::string& type) {
  // The list is read from the source tree; a missing list yields an empty set.
  std::ifstream list(fs::path(DISC_SOURCE_DIR) / "disc" / "install" / (type + ".lst"));
  std::set<std::string> files;
  std::string line;
  while (std::getline(list, line)) {
    if (!line.starts_with("f=")) {
      continue;
    }
    std::string name = line.substr(2);
    // "f=SRC\A.DAT DATA\A.DAT" keeps "DATA\A.DAT", which becomes "DATA/A.DAT"; a line with no
    // blank keeps its source name.
    if (const std::size_t blank = name.find(' '); blank != std::string::npos) {
      name = name.substr(blank + 1);
    }
    for (char& c : name) {
      c = c == '\\' ? '/' : c;
    }
    files.insert(name);
  }
  return files;
}

// Every cached state (registry, current directory) is read anew: the
// programs the test ran may have changed the prefix.
template <typename Body> auto InstallMachine::with_machine(Body body) const {
  machine_.restart();
  return body();
}

// machine_ is declared before root_ and prefix_, so it exists when they copy its paths.
InstallMachine::InstallMachine(const fs::path& disc) : root_(machine_.root()), prefix_(machine_.prefix()) {
  fs::create_directories(root_ / "elsewhere");
  // canonical makes the link target absolute and resolved, so the link works from any working
  // directory.
  fs::create_directory_symlink(fs::canonical(disc), prefix_ / "dosdevices" / "d:");
  set_string(os::Hive::local_machine, "Software\\Wine\\Drives", "d:", "cdrom");
}

InstallMachine::~InstallMachine() = default;

fs::path InstallMachine::host_c(std::string_view win_path) const {
  // Drops the three characters "C:\": "C:\QUILLVAN" leaves "QUILLVAN". Input shorter than three
  // characters is dropped entirely.
  std::string rest(win_path.substr(win_path.size() >= 3 ? 3 : win_path.size()));
  for (char& c : rest) {
    c = c == '\\' ? '/' : c;
  }
  return prefix_ / "drive_c" / rest;
}

fs::path InstallMachine::programs_folder() const {
  const std::optional<std::string> folder =
      query_string(os::Hive::current_user,
                   "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", "Programs");
  // A missing value gives an empty path rather than an error.
  return folder ? host_c(*folder) : fs::path{};
}

void InstallMachine::set_string(os::Hive hive, std::string_view key, std::string_view name,
                                std::string_view value) const {
  with_machine([&] {
    os::RegKey opened;
    bool created = false;
    if (os::reg_create_key(os::reg_root(hive), key, opened, created) != os::Error::none ||
        os::reg_set_string(opened, name, value) != os::Error::none) {
      // The exception leaves the lambda and then set_string itself.
      throw std::runtime_error("registry value not set");
    }
  });
}

std::optional<std::string> InstallMachine::query_string(os::Hive hive, std::string_view key,
                                                        std::string_view name) const {
  return with_machine([&]() -> std::optional<std::string> {
    os::RegKey opened;
    std::string value;
    if (os::reg_open_key(os::reg_root(hive), key, opened) != os::Error::none ||
        os::reg_query_string(opened, name, value) != os::Error::none) {
      // Either failure gives nullopt, so a missing key and a missing value look the same.
      return std::nullopt;
    }
    return value;
  });
}

namespace {

// Whether the output so far shows progress beyond the start.
bool progress_beyond_start(const std::string& output) {
  for (std::size_t at = output.find("Installing:"); at != std::string::npos;
       at = output.find("Installing:", at + 1)) {
    const std::size_t end = output.find('%', at);
    // A "%" not yet seen may still arrive in a later read, so this answers "not yet" instead of
    // looking further.
    if (end == std::string::npos) {
      return false;
    }
    // 11 is the length of "Installing:", and atoi skips leading blanks: "Installing: 12%" gives
    // 12, so true; "Installing: 0%" moves on to the next occurrence.
    if (std::atoi(output.c_str() + at + 11) > 0) {
      return true;
    }
  }
  return false;
}

} // namespace

template <typename Child>
RunResult InstallMachine::run_child(Child child, int interrupt, const Environment& env) const {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) {
    throw std::runtime_error("no pipe");
  }
  const std::string elsewhere = (root_ / "elsewhere").string();

  const pid_t pid = fork();
  if (pid == 0) {
    // Standard output and error share the pipe, so the result holds both in the order they were
    // written.
    dup2(pipe_fds[1], STDOUT_FILENO);
    dup2(pipe_fds[1], STDERR_FILENO);
    // The child closes both pipe ends it inherited, so once the child and its descendants exit,
    // the parent's read reaches end of file.
    close(pipe_fds[0]);
    close(pipe_fds[1]);
    setenv("WINEPREFIX", prefix_.c_str(), 1);
    // Cleared so the caller's environment cannot answer message boxes or give the child a display;
    // env below may still set them.
    unsetenv("DISC_MESSAGE_BOX_ANSWERS");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    for (const auto& [name, value] : env) {
      setenv(name.c_str(), value.c_str(), 1);
    }
    if (chdir(elsewhere.c_str()) != 0) {
      // 126 marks a failed chdir; 127 marks a child body that returned.
      _exit(126);
    }
    child();
    _exit(127);
  }
  // Without closing its own write end, the parent's read would never return 0.
  close(pipe_fds[1]);
  RunResult result;
  bool interrupted = false;
  std::array<char, 4096> buffer{};
  for (;;) {
    const ssize_t got = read(pipe_fds[0], buffer.data(), buffer.size());
    if (got <= 0) {
      break;
    }
    result.output.append(buffer.data(), static_cast<std::size_t>(got));
    // The signal is sent at most once, checked against all output gathered so far, since a
    // progress line can be split across reads.
    if (interrupt != 0 && !interrupted && progress_beyond_start(result.output)) {
      kill(pid, interrupt);
      interrupted = true;
    }
  }
  close(pipe_fds[0]);
  int wait_status = 0;
  waitpid(pid, &wait_status, 0);
  // status is -1 unless the child exited normally; signal stays 0 unless a signal ended it.
  result.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
  result.signal = WIFSIGNALED(wait_status) ? WTERMSIG(wait_status) : 0;
  return result;
}

RunResult InstallMachine::run(const fs::path& program, const std::vector<std::string>& args, int interrupt,
                              const Environment& env) const {
  std::vector<std::string> words{program.string()};
  words.insert(words.end(), args.begin(), args.end());
  return run_child(
      [&] {
        std::vector<char*> argv;
        for (std::string& word : words) {
          // After fork the child has its own copy of words, so pointing argv at its buffers is
          // fine.
          argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        // execv does not search PATH; if it fails it returns, and run_child exits with 127.
        execv(argv[0], argv.data());
      },
      interrupt, env);
}

RunResult InstallMachine::run_command_line(const std::string& command_line,
                                           const std::string& answers) const {
  return run_child(
      [&] {
        // Empty answers leave the variable unset, as run_child cleared it.
        if (!answers.empty()) {
          setenv("DISC_MESSAGE_BOX_ANSWERS", answers.c_str(), 1);
        }
        // The machine is read anew from the environment set above.
        os::machine_stop();
        os::Process process;
        if (os::machine_start() != 0 || os::process_create(command_line, "", process) != 0) {
          std::fprintf(stderr, "cannot start %s\n", command_line.c_str());
          // 125 sets a failure to start apart from the program's own exit codes.
          _exit(125);
        }
        os::process_wait(process);
        // _exit does not flush stdio, so output would otherwise be lost.
        std::fflush(nullptr);
        // Only the low 8 bits survive as an exit status.
        _exit(static_cast<int>(process.exit_code & 0xFF));
      },
      0, {});
}

} // namespace install_test
