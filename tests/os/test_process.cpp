// Processes from Windows command lines: finding the program, its arguments,
// its working directory, its exit code, and the failures.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "common/temp_prefix.h"
#include "os/error.h"
#include "os/path.h"
#include "os/posix/backend.h"
#include "os/process.h"

namespace {

using test_support::read_host_file;
using test_support::write_host_file;

// Each test gets a drive_c with tools and work directories under the prefix, and a recorder
// installed as C:\tools\echo.exe. A test learns what a child did by reading the record file, which
// lies in the host directory outside drive_c, so the child cannot reach it by a Windows path.
class Process : public test_support::PrefixTest {
protected:
  void SetUp() override {
    drive_c = prefix.prefix() + "/drive_c";
    record = prefix.host_dir() + "/record";
    test_support::make_host_dirs(drive_c + "/tools");
    test_support::make_host_dirs(drive_c + "/work");
    // echo.exe is a shell script, so starting it relies on its #! line.
    install(drive_c + "/tools/echo.exe", recorder("echo"));
  }

  // A script that records its name tag, working directory and arguments,
  // one per line in brackets.
  std::string recorder(std::string_view tag) const {
    // The group's output goes to record with > rather than >>, so each run replaces the last
    // record. A test that runs twice sees only the second run. The brackets make empty arguments
    // and arguments with blanks visible: an empty argument prints as [].
    return "#!/bin/sh\n{ echo " + std::string(tag) +
           "; pwd; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > " + record + "\n";
  }

  static void install(const std::string& host_path, std::string_view body, mode_t mode = 0755) {
    write_host_file(host_path, body);
    // The mode lets failure cases install a file without the execute bit (0644), which
    // process_create must refuse.
    ASSERT_EQ(chmod(host_path.c_str(), mode), 0) << host_path;
  }

  // Starts the command line, waits, and returns the exit code.
  std::uint32_t run(std::string_view command_line, std::string_view working_dir = {}) {
    os::Process child;
    // process_create returns 0 on success, and the error text is printed on failure. The child
    // must be running right after creation and no longer running after process_wait, and exit_code
    // is read only after the wait has filled it.
    EXPECT_EQ(os::process_create(command_line, working_dir, child), 0)
        << command_line << ": " << os::last_error_text();
    EXPECT_TRUE(child.running);
    EXPECT_EQ(os::process_wait(child), 0);
    EXPECT_FALSE(child.running);
    return child.exit_code;
  }

  std::string drive_c;
  std::string record;
};

TEST_F(Process, PassesTheSplitArgumentsAndTheWorkingDirectory) {
  // How the command line splits into arguments: c\\"d e" is two backslashes before a quote, which
  // give one backslash and open a quoted part, so the argument is [c\d e]. In x\y the backslash is
  // not before a quote and stays. Escaped quotes inside quotes become plain quotes, "" gives an
  // empty argument, and C:\WORK matches drive_c/work regardless of case.
  run("C:\\tools\\echo.exe \"a b\" c\\\\\"d e\" \"\" x\\y \"say \\\"hi\\\"\"", "C:\\WORK");
  EXPECT_EQ(read_host_file(record),
            "echo\n" + drive_c + "/work\n[a b]\n[c\\d e]\n[]\n[x\\y]\n[say \"hi\"]\n");
}

TEST_F(Process, StartsNativeExecutables) {
  // A copy of /bin/sh shows that a native binary is started directly. Its -c script writes pwd to
  // the record and exits 5, which becomes the child's exit code.
  std::filesystem::copy_file("/bin/sh", drive_c + "/tools/shell.exe");
  EXPECT_EQ(run("  C:\\tools\\shell -c \"pwd > '" + record + "'; exit 5\"", "C:\\work"), 5u)
      << "leading blanks, \".exe\" appended, quoted argument";
  EXPECT_EQ(read_host_file(record), drive_c + "/work\n");
}

TEST_F(Process, ChildStartsInTheCallersCurrentDirectory) {
  // No working directory is passed, so the child gets the current directory set here. The command
  // line starts with a backslash, so it resolves on C:, the drive of the current directory.
  ASSERT_EQ(os::dir_set_current("C:\\work"), 0);
  run("\\tools\\echo");
  EXPECT_EQ(read_host_file(record), "echo\n" + drive_c + "/work\n");
}

TEST_F(Process, FindsProgramsAsWindowsDoes) {
  // ".exe" is appended to a name without extension, and names match
  // without regard to case; a name with another extension is taken as it is.
  run("c:\\TOOLS\\ECHO");
  // Only the tag line is compared, because this test does not set the working directory the pwd
  // line would show.
  EXPECT_EQ(read_host_file(record).substr(0, 5), "echo\n");
  install(drive_c + "/tools/run.sh", recorder("sh"));
  run("C:\\tools\\run.sh");
  EXPECT_EQ(read_host_file(record).substr(0, 3), "sh\n");

  // Without a directory part: the calling program's directory, then the
  // current directory, then C:\windows\system32, then C:\windows.
  test_support::make_host_dirs(drive_c + "/windows/system32");
  ASSERT_EQ(os::dir_set_current("C:\\work"), 0);
  // The pid keeps the name from matching a file that already sits in one of the searched places.
  const std::string name = "osproc-search-" + std::to_string(getpid()) + ".exe";
  // The test program lives in the tests directory of the build, so that directory is its own
  // directory, the first place searched.
  const std::string own_dir = std::filesystem::path(DISC_BUILD_DIR "/tests").string();
  // The places are listed from last searched to first. Each pass adds a copy that should win over
  // every copy already installed, so the tag in the record shows which place the search reached
  // first.
  const std::array<std::pair<std::string, std::string>, 4> places{{
      {drive_c + "/windows/" + name, "windows"},
      {drive_c + "/windows/system32/" + name, "system32"},
      {drive_c + "/work/" + name, "current"},
      {own_dir + "/" + name, "own"},
  }};
  for (const auto& [path, tag] : places) {
    install(path, recorder(tag));
    // Cutting off the four characters of ".exe", with no directory part, makes process_create both
    // append the extension and search for the program.
    run(name.substr(0, name.size() - 4) + " arg");
    EXPECT_EQ(read_host_file(record), tag + "\n" + drive_c + "/work\n[arg]\n");
  }
  // Only the copy in the build directory is removed here; the other copies lie under drive_c in
  // the test prefix.
  std::filesystem::remove(own_dir + "/" + name);
}

TEST_F(Process, ReportsTheExitCode) {
  install(drive_c + "/tools/three.exe", "#!/bin/sh\nexit 3\n");
  EXPECT_EQ(run("C:\\tools\\three.exe"), 3u);

  // exec makes sleep take over the shell's process, so killing that one host process ends the
  // child outright.
  install(drive_c + "/tools/hang.exe", "#!/bin/sh\nexec sleep 30\n");
  os::Process child;
  ASSERT_EQ(os::process_create("C:\\tools\\hang.exe", "", child), 0);
  kill(os::host_id_of(child.handle), SIGKILL);
  ASSERT_EQ(os::process_wait(child), 0);
  // A child ended by a signal reports 0xC0000000 with the signal number in its low bits. SIGKILL
  // is 9, so the code is 0xC0000009.
  EXPECT_EQ(child.exit_code, 0xC0000000u | SIGKILL);
  // The second wait still succeeds and leaves exit_code as it was.
  EXPECT_EQ(os::process_wait(child), 0) << "waiting again on an ended process";
  EXPECT_EQ(child.exit_code, 0xC0000000u | SIGKILL);
}

TEST_F(Process, ChildKeepsTheEnvironment) {
  // The child must see WINEPREFIX naming the prefix the test uses.
  install(drive_c + "/tools/env.exe", "#!/bin/sh\necho \"$WINEPREFIX\" > " + record + "\n");
  run("C:\\tools\\env.exe");
  EXPECT_EQ(read_host_file(record), prefix.prefix() + "\n");
}

// One row of the failure table: an optional file to install with its contents and mode, the
// command line and working directory, and the error that process_create must leave in last_error.
struct FailureCase {
  const char* name;
  const char* file;     // written under drive_c, or nullptr
  const char* contents; // the file's contents
  mode_t mode;
  const char* command_line;
  const char* working_dir;
  os::Error error;
};

class ProcessFailure : public Process, public testing::WithParamInterface<FailureCase> {};

TEST_P(ProcessFailure, FailsWithTheWindowsError) {
  const FailureCase& c = GetParam();
  if (c.file != nullptr) {
    install(drive_c + "/" + c.file, c.contents, c.mode);
  }
  os::Process child;
  EXPECT_EQ(os::process_create(c.command_line, c.working_dir, child), -1);
  EXPECT_EQ(os::last_error(), c.error) << os::last_error_text();
  EXPECT_FALSE(child.running);
  // The record is written only when a recorder runs. SetUp installs echo.exe but never runs it, so
  // the file exists only if a failing case still started something.
  EXPECT_FALSE(std::filesystem::exists(record)) << "nothing ran";
}

// The cases show the following. A missing file is file_not_found, but a missing directory is
// path_not_found. A blank command line or a bare name found nowhere is file_not_found. Text or an
// empty file with the execute bit is bad_exe_format. A #! naming an absent interpreter is
// file_not_found. An unclosed quote is invalid_parameter. A missing working directory is
// path_not_found. The name becomes the test's suffix.
INSTANTIATE_TEST_SUITE_P(
    Table, ProcessFailure,
    testing::Values(
        FailureCase{"missing", nullptr, "", 0, "C:\\tools\\none.exe", "", os::Error::file_not_found},
        FailureCase{"not_searched_for", nullptr, "", 0, "none-such-program", "", os::Error::file_not_found},
        FailureCase{"empty", nullptr, "", 0, "   ", "", os::Error::file_not_found},
        FailureCase{"missing_directory", nullptr, "", 0, "C:\\nowhere\\x.exe", "", os::Error::path_not_found},
        FailureCase{"text", "tools/readme.exe", "just text\n", 0755, "C:\\tools\\readme.exe", "",
                    os::Error::bad_exe_format},
        FailureCase{"empty_file", "tools/zero.exe", "", 0755, "C:\\tools\\zero.exe", "",
                    os::Error::bad_exe_format},
        FailureCase{"not_executable", "tools/plain.exe", "#!/bin/sh\ntrue\n", 0644, "C:\\tools\\plain.exe",
                    "", os::Error::access_denied},
        FailureCase{"missing_interpreter", "tools/lost.exe", "#!/nonexistent/sh\n", 0755,
                    "C:\\tools\\lost.exe", "", os::Error::file_not_found},
        FailureCase{"missing_working_dir", nullptr, "", 0, "C:\\tools\\echo.exe", "C:\\absent",
                    os::Error::path_not_found},
        FailureCase{"unclosed_quote", "tools/run.exe", "#!/bin/sh\nexit 0\n", 0755,
                    "C:\\tools\\run.exe \"open ended", "", os::Error::invalid_parameter}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// PATH is pointed at the host directory, which holds no wine until the test installs one, and is
// restored at the end.
TEST_F(Process, WindowsProgramNeedsWine) {
  const char* path = std::getenv("PATH");
  const std::string saved = path ? path : "";
  setenv("PATH", prefix.host_dir().c_str(), 1); // no wine in here
  // The file is four bytes starting with the "MZ" signature of an executable. The explicit length
  // keeps the embedded zero byte.
  install(drive_c + "/tools/game.exe", std::string("MZ\x90\0", 4));
  os::Process child;
  EXPECT_EQ(os::process_create("C:\\tools\\game.exe", "", child), -1);
  EXPECT_EQ(os::last_error(), os::Error::bad_exe_format);
  EXPECT_NE(os::last_error_text().find("wine"), std::string::npos) << os::last_error_text();

  // With a wine on PATH the program is handed to it.
  install(prefix.host_dir() + "/wine",
          "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > " + record + "\n");
  EXPECT_EQ(run("C:\\tools\\game.exe -c=setup.ini"), 0u);
  // The fake wine receives the program's host path, followed by the remaining arguments as split
  // from the command line.
  EXPECT_EQ(read_host_file(record), "[" + drive_c + "/tools/game.exe]\n[-c=setup.ini]\n");
  setenv("PATH", saved.c_str(), 1);
}

TEST_F(Process, SpawnJoinsTheArgumentsUnquoted) {
  ASSERT_EQ(os::dir_set_current("C:\\tools"), 0);
  // The runtime's _spawnv quotes nothing: a caller that wants one argument
  // with blanks writes the quotes itself.
  EXPECT_EQ(os::process_spawn(true, {"echo.exe", "E:\\ C:\\GAMES\\X medium 32768"}), 0);
  EXPECT_EQ(read_host_file(record),
            "echo\n" + drive_c + "/tools\n[E:\\]\n[C:\\GAMES\\X]\n[medium]\n[32768]\n");
  // Quotes written by the caller keep "C:\My Games" together as one argument.
  EXPECT_EQ(os::process_spawn(true, {"echo", "\"C:\\My Games\"", "x"}), 0);
  EXPECT_EQ(read_host_file(record), "echo\n" + drive_c + "/tools\n[C:\\My Games]\n[x]\n");

  install(drive_c + "/tools/four.exe", "#!/bin/sh\nexit 4\n");
  // With wait true, process_spawn returns the exit code. With wait false, it returns the host pid,
  // which the test reaps with waitpid itself.
  EXPECT_EQ(os::process_spawn(true, {"four.exe"}), 4);
  const int pid = os::process_spawn(false, {"four.exe"});
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_EQ(WEXITSTATUS(status), 4);

  // _spawnv looks only where it is told, not in the program's directory.
  EXPECT_EQ(os::process_spawn(true, {"none.exe"}), -1);
  EXPECT_EQ(os::last_error(), os::Error::file_not_found);
  // An empty argument list names no program, so it is invalid_parameter.
  EXPECT_EQ(os::process_spawn(true, {}), -1);
  EXPECT_EQ(os::last_error(), os::Error::invalid_parameter);
}

TEST_F(Process, WaitOnNoProcessFails) {
  // A default-made Process has nothing to wait on.
  os::Process none;
  EXPECT_EQ(os::process_wait(none), -1);
  EXPECT_EQ(os::last_error(), os::Error::invalid_handle);
}

} // namespace
