// A machine to install the sample disc into: a fresh Wine prefix in a
// temporary directory whose drive D: is a CD-ROM holding a disc directory,
// and the means to run the disc's programs in it and look at what they left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/temp_prefix.h"
#include "os/registry.h"

namespace install_test {

namespace fs = std::filesystem;

// The sample disc the build made.
fs::path built_disc();

struct RunResult {
  int status = -1;    // exit status, or -1 when the program did not exit normally
  int signal = 0;     // the signal that ended it, if one did
  std::string output; // standard output and standard error together
};

// Every file and directory (with a trailing "/") below a directory, by
// relative path, with the size and a hash of its contents.
using Tree = std::map<std::string, std::string>;
Tree read_tree(const fs::path& root);
std::string read_file(const fs::path& path);
std::string digest(const std::string& bytes);

// The files a type's list copies: the "f=" lines' targets (the source when
// no target is given), with '/' separators.
std::set<std::string> listed_files(const std::string& type);

class InstallMachine {
public:
  // A new prefix with `disc` as D:, typed cdrom.
  explicit InstallMachine(const fs::path& disc);
  ~InstallMachine();
  InstallMachine(const InstallMachine&) = delete;
  InstallMachine& operator=(const InstallMachine&) = delete;

  const fs::path& root() const { return root_; }
  const fs::path& prefix() const { return prefix_; }
  // Host path of a path on C: ("C:\\QUILLVAN" -> <prefix>/drive_c/QUILLVAN),
  // following the names' case as given.
  fs::path host_c(std::string_view win_path) const;
  // The user's Programs folder on the host.
  fs::path programs_folder() const;

  void set_string(os::Hive hive, std::string_view key, std::string_view name, std::string_view value) const;
  std::optional<std::string> query_string(os::Hive hive, std::string_view key, std::string_view name) const;

  // Runs a program with the prefix as its machine, from a directory that is
  // not the disc. With an `interrupt` signal it gets that signal once it
  // has reported progress beyond 0%. `env` adds variables to its
  // environment.
  using Environment = std::vector<std::pair<std::string, std::string>>;
  RunResult run(const fs::path& program, const std::vector<std::string>& args, int interrupt = 0,
                const Environment& env = {}) const;
  // Runs a Windows command line as the machine's process creation finds
  // and starts it (the way the shell runs an UninstallString), answering
  // its message boxes with `answers` ("yes,no", ...) when given.
  RunResult run_command_line(const std::string& command_line, const std::string& answers = {}) const;

private:
  // Forks; the child points its output into the result, enters the
  // machine's environment and runs `child` (which must not return).
  template <typename Child> RunResult run_child(Child child, int interrupt, const Environment& env) const;

  // Runs `body` with the os layer working on this prefix.
  template <typename Body> auto with_machine(Body body) const;

  test_support::TempPrefix machine_;
  fs::path root_;
  fs::path prefix_;
};

} // namespace install_test
