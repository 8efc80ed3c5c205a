// "%os%" expansion, the [End] macros, and End programs started as real
// processes.

#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/macros.h"
#include "installer/state.h"
#include "installer/support_console.h"
#include "installer/support_disc.h"
#include "installer/text_format.h"
#include "os/path.h"
#include "os/version.h"

namespace {

using test_support::DiscTest;
using test_support::read_host_file;
using test_support::write_host_file;

// The span must hold the result and its terminator: 259 characters fit in 260 and 260 do not;
// "abWIN" plus terminator fills 6 exactly, while "abcWIN" would need 7.
TEST(ExpandOsMacro, ReplacesEveryOccurrenceAndRefusesWhatDoesNotFit) {
  const struct {
    std::string source;
    std::size_t size;
    int result;
    std::string expanded;
  } cases[] = {
      {"files%os%.lst", 260, 1, "filesWIN.lst"},
      {"%os%\\%os%%os%", 260, 1, "WIN\\WINWIN"},
      {"%OS%.lst", 260, 1, "%OS%.lst"},
      {"%os", 260, 1, "%os"},
      {"", 260, 1, ""},
      {std::string(259, 'a'), 260, 1, std::string(259, 'a')},
      {std::string(260, 'a'), 260, 0, ""},
      {"ab%os%", 6, 1, "abWIN"},
      {"abc%os%", 6, 0, ""},
  };
  for (const auto& c : cases) {
    console_reset();
    // One byte past the span holds a sentinel 'x', which must survive, so nothing is written
    // beyond the given size.
    std::vector<char> buffer(c.size + 1, 'x');
    EXPECT_EQ(expand_os_macro(std::span(buffer).first(c.size), c.source), c.result) << c.source;
    // On refusal the buffer holds an empty string, not a partial expansion.
    EXPECT_STREQ(buffer.data(), c.expanded.c_str()) << c.source;
    EXPECT_EQ(buffer[c.size], 'x') << c.source;
    const std::vector<std::string> refused{"message: Buffer too small, expanding macro '" + c.source +
                                           "'!\n"};
    EXPECT_EQ(console_transcript(), c.result ? std::vector<std::string>{} : refused) << c.source;
  }
  // Clears the transcript left by the last case.
  console_reset();
}

class Macros : public DiscTest {
protected:
  // The installer state and the type table are globals; SetUp selects type 1 with a name
  // containing blanks, and TearDown clears them again for the next test.
  void SetUp() override {
    DiscTest::SetUp();
    installer.source_dir = "E:\\";
    installer.dest_dir = "C:\\GAMES\\X";
    install_types = {};
    copy_bounded(install_types[1].key, "medium");
    copy_bounded(install_types[1].full_name, "Medium (11.3 MB)");
    install_types[1].size = 10000000;
    current_type = 1;
  }
  void TearDown() override {
    install_types = {};
    current_type = 0;
    DiscTest::TearDown();
  }

  std::string record_file() const { return disc_dir() + "/record.txt"; }

  // A program at `path` under the disc that records its directory and its
  // arguments, one per line in brackets.
  void recording_program(const std::string& path) const {
    // The script writes into a temporary file and then renames it, so once the record file exists
    // it is complete; the polling loop in a later test relies on that.
    write_host_file(disc_dir() + "/" + path,
                    "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done; } > '" +
                        record_file() + ".tmp'\nmv '" + record_file() + ".tmp' '" + record_file() + "'\n",
                    true);
  }

  std::string recorded() const { return read_host_file(record_file()); }
};

TEST_F(Macros, WordsAreReplacedWhenTheyAreWholeMacros) {
  // Total physical memory in kilobytes, the value %totalmem% is expected to give.
  const std::string memory = std::to_string(os::memory_total_physical() / 1024);
  const struct {
    const char* word;
    std::string value;
  } cases[] = {
      {"%srcdir%", "E:\\"},
      {"%SrcDrive%", "E:"},
      {"%DestDir%", "C:\\GAMES\\X"},
      {"%destdrive%", "C:"},
      {"%instname%", "\"Medium (11.3 MB)\""},
      {"%insttype%", "medium"},
      {"%instsize%", "10000000"},
      {"%os%", "WIN"},
      {"%totalmem%", memory},
      {"%destdir%\\sub", "%destdir%\\sub"},
      {"x%os%", "x%os%"},
      {"%unknown%", "%unknown%"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(end_macro_value(c.word), c.value) << c.word;
  }
  EXPECT_EQ(total_memory_kb(), std::stoi(memory));
  installer.dest_dir = "C:\\My Games";
  EXPECT_EQ(end_macro_value("%destdir%"), "\"C:\\My Games\"");
  installer.source_dir = "";
  // With an empty source directory the drive is empty.
  EXPECT_EQ(end_macro_value("%srcdrive%"), "");
}

TEST_F(Macros, CommandsSplitAtBlanksAndTabs) {
  const struct {
    const char* value;
    int result;
    const char* program;
    const char* arguments;
  } cases[] = {
      {"cfg\\tool.exe %srcdir% %destdir% %insttype%", 1, "cfg\\tool.exe", "E:\\ C:\\GAMES\\X medium"},
      {"  tool.exe\ta \t\t b  ", 1, "tool.exe", "a b"},
      {"game.exe", 1, "game.exe", ""},
      {"bin%os%\\x.exe %os% files%os%", 1, "binWIN\\x.exe", "WIN filesWIN"},
      {" \t ", 0, "", ""},
      {"", 0, "", ""},
  };
  for (const auto& c : cases) {
    EndCommand command;
    EXPECT_EQ(end_command_build(c.value, command), c.result) << c.value;
    EXPECT_EQ(command.program, c.program) << c.value;
    EXPECT_EQ(command.arguments, c.arguments) << c.value;
  }
}

TEST_F(Macros, ArgumentsThatDoNotFitAreRefused) {
  // The destination is 203 characters long; two copies with the blanks around them do not fit the
  // argument text, one copy does.
  installer.dest_dir = "C:\\" + std::string(200, 'd');
  EndCommand command;
  EXPECT_EQ(end_command_build("tool.exe %destdir% %destdir%", command), 0);
  // The message quotes the whole value, and the command is refused rather than cut.
  EXPECT_EQ(console_transcript(),
            std::vector<std::string>{
                "message: Buffer too small, expanding macro 'tool.exe %destdir% %destdir%'!\n"});
  EXPECT_EQ(end_command_build("tool.exe %destdir%", command), 1);
  EXPECT_EQ(command.arguments, installer.dest_dir);
}

TEST_F(Macros, AProgramPathRunsInItsDirectoryWithTheArgumentText) {
  recording_program("cfg/tool.exe");
  open_settings({{"SETUP.INI", "[End]\nConfigExe=cfg\\tool.exe %srcdir% %destdir% %insttype% %totalmem%\n"
                               "Run=E:\\cfg\\tool.exe %instname% %DestDir%\\sub\n"}});
  installer.dest_dir = "C:\\My Games";

  // A relative program path runs under the source directory in its own directory, disc/cfg here;
  // the quoted destination reaches the program as one argument with the quotes removed.
  EXPECT_EQ(run_end_program("ConfigExe", true), 1);
  EXPECT_EQ(recorded(), disc_dir() + "/cfg\n[E:\\]\n[C:\\My Games]\n[medium]\n[" +
                            std::to_string(total_memory_kb()) + "]\n");
  // The current directory is back at the source directory after the program ends.
  EXPECT_EQ(os::dir_get_current(), "E:\\");

  EXPECT_EQ(run_end_program("Run", true), 1);
  // The quoted name is a single argument, and "%DestDir%\sub" is passed as it stands because it is
  // not a whole macro.
  EXPECT_EQ(recorded(), disc_dir() + "/cfg\n[Medium (11.3 MB)]\n[%DestDir%\\sub]\n");
  EXPECT_EQ(os::dir_get_current(), "E:\\");
}

TEST_F(Macros, AProgramWithoutPathRunsInTheSourceDirectory) {
  recording_program("game.exe");
  open_settings({{"SETUP.INI", "[End]\nRun=game.exe\n"}});
  EXPECT_EQ(run_end_program("Run", true), 1);
  EXPECT_EQ(recorded(), disc_dir() + "\n");
}

TEST_F(Macros, AProgramNotWaitedForKeepsRunning) {
  recording_program("later.exe");
  open_settings({{"SETUP.INI", "[End]\nRun2=later.exe %insttype%\n"}});
  // Not waiting returns 1 as soon as the program is started.
  EXPECT_EQ(run_end_program("Run2", false), 1);
  // The program runs on its own; give it a generous while to leave its trace.
  for (int i = 0; i < 1000 && !std::filesystem::exists(record_file()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The record is complete here because the script renames its finished temporary file into place.
  EXPECT_EQ(recorded(), disc_dir() + "\n[medium]\n");
}

TEST_F(Macros, NothingStartsForAbsentOrEmptyKeys) {
  open_settings({{"SETUP.INI", "[End]\nRun2=  \n"}});
  testing::internal::CaptureStdout();
  // A value of only blanks or a key absent from [End] also starts nothing, and nothing is printed.
  EXPECT_EQ(run_end_program("ConfigExe", true), 0); // the default is empty
  EXPECT_EQ(run_end_program("Run2", true), 0);
  EXPECT_EQ(run_end_program("Other", true), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(Macros, AProgramThatDoesNotStartIsReportedOnStandardOutput) {
  const struct {
    const char* err_spawn; // null: no [Strings] entry
    const char* command;
    const char* printed;
  } cases[] = {
      {"Error %d: %s could not be started.\\n", "cfg\\missing.exe x",
       "Error 2: cfg\\missing.exe could not be started.\n"},
      {"Error %d: %s could not be started.\\n", "none\\tool.exe",
       "Error 2: none\\tool.exe could not be started.\n"},
      {"Error %d: %s could not be started.\\n", "missing.exe",
       "Error 2: missing.exe could not be started.\n"},
      // A format that does not take the number and the path is printed as it stands.
      {"Error %s", "missing.exe", "Error %s"},
      {nullptr, "missing.exe", "ErrSpawn"},
  };
  // With cfg present, "cfg\missing.exe" lacks only the file, while "none\tool.exe" lacks its
  // directory; both give the same error number.
  std::filesystem::create_directories(disc_dir() + "/cfg");
  for (const auto& c : cases) {
    const std::string strings = c.err_spawn ? std::string("[Strings]\nErrSpawn=") + c.err_spawn + "\n" : "";
    open_settings({{"SETUP.INI", "[End]\nRun=" + std::string(c.command) + "\n" + strings}});
    testing::internal::CaptureStdout();
    // A failed start returns 0 and prints ErrSpawn from [Strings] with the error number and the
    // program path without its arguments, the "\n" escape turned into a line feed; without an
    // entry the key name itself is printed.
    EXPECT_EQ(run_end_program("Run", true), 0) << c.command;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.command;
    // The current directory is restored even when the program could not be started.
    EXPECT_EQ(os::dir_get_current(), "E:\\");
  }
}

} // namespace
