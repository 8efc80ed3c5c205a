/*
 * Checks the debug output channel: dbg_print formats text and dbg_write passes it unchanged to
 * whichever sink is current. That sink may be none, a caller's function, standard output, an
 * in-memory character display, a registered window function or a log file, chosen directly or
 * through the DEBUGACTIVE variable. The sink is process-wide state, so the Debug fixture clears it
 * before and after each test, and also removes the window function and the variable. Display tests
 * read cells back through dbg_mono_cell and the cursor getters. Log tests move the machine's
 * current directory into a temporary prefix and read the file from the host side.
 */
#include "foundation/debug.h"

#include "common/temp_prefix.h"

#include "os/machine.h"
#include "os/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Accumulates across calls within one test; SetUp empties it.
std::string received; // what the capturing sink was given

// Returns 17, a value no other sink gives here, so tests can see that dbg_print and dbg_write hand
// back the sink's own result.
int capture(const char* text) {
  received += text;
  return 17;
}

// Row of the character display as text, trailing blanks dropped.
std::string mono_row_text(int row) {
  std::string text;
  for (int column = 0; column < DBG_MONO_COLUMNS; ++column) {
    // A cell holds the character in its low byte and the attribute above it, as
    // MonoCellsCarryAttributeSeven shows, so the mask keeps only the character.
    text += static_cast<char>(dbg_mono_cell(column, row) & 0xFF);
  }
  // For an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row reads as
  // an empty string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

// Every test starts with no sink, and leaves none behind.
class Debug : public testing::Test {
protected:
  void SetUp() override {
    dbg_set_sink(nullptr);
    received.clear();
  }
  void TearDown() override {
    dbg_set_sink(nullptr);
    dbg_register_window_sink(nullptr);
    unsetenv("DEBUGACTIVE");
  }
};

TEST_F(Debug, WithoutSinkEverythingIsDropped) {
  // With no sink, both calls return -1.
  EXPECT_EQ(dbg_print("Using database file '%s'\n", "install.dat"), -1);
  EXPECT_EQ(dbg_write("text"), -1);
}

TEST_F(Debug, SinkGetsFormattedTextAndGivesTheResult) {
  dbg_set_sink(capture);
  EXPECT_EQ(dbg_print("%d bytes of total memory still allocated.\n", 42), 17);
  // dbg_write does no formatting, so "%d" reaches the sink literally.
  EXPECT_EQ(dbg_write("100%d raw"), 17);
  EXPECT_EQ(received, "42 bytes of total memory still allocated.\n100%d raw");
}

TEST_F(Debug, LongMessageIsCutTo259Characters) {
  dbg_set_sink(capture);
  const std::string long_text(300, 'q');
  dbg_print("%s", long_text.c_str());
  // 300 characters go in and only the first 259 reach the sink.
  EXPECT_EQ(received, long_text.substr(0, 259));
}

TEST_F(Debug, ScreenSinkWritesStandardOutput) {
  dbg_use_screen();
  testing::internal::CaptureStdout();
  const int result = dbg_print("screen %s\n", "line");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "screen line\n");
  // Only the sign is checked, since the count standard output reports is not pinned here.
  EXPECT_GE(result, 0);
}

// The character display, from a cleared screen.
struct MonoCase {
  const char* name;
  std::string text;
  std::vector<std::string> rows; // rows 0.. expected; later rows blank
  // Cursor position expected after the write, column first.
  int column;
  int row;
};

// Builds "L<first>\n" through "L<last>\n" with both ends included, one line feed per line.
std::string lines_from(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    text += "L" + std::to_string(i) + "\n";
  }
  return text;
}

// The cases imply 80 columns and tab stops at columns 1, 5, 9 and so on: from column 2 a tab lands
// on 5, from column 0 on 1, and from column 79 it wraps to column 1 of the next row. Backspace
// blanks the cell it moves onto and stops at column 0, carriage return overwrites from column 0
// without blanking, and the 80th character moves the cursor to the next row.
const MonoCase mono_cases[] = {
    {"plain", "hello", {"hello"}, 5, 0},
    {"tab_stops_at_1_5_9", "AB\tC\tD", {"AB   C   D"}, 10, 0},
    {"tab_at_column_0", "\tX", {" X"}, 2, 0},
    {"tab_wrapping_the_row", std::string(79, 'x') + "\tY", {std::string(79, 'x'), " Y"}, 2, 1},
    {"backspace_blanks", "abc\b\bZ", {"aZ"}, 2, 0},
    {"backspace_at_column_0", "\bQ", {"Q"}, 1, 0},
    {"carriage_return", "one\rtw", {"twe"}, 2, 0},
    {"line_feed", "a\nbc", {"a", "bc"}, 2, 1},
    {"long_line_wraps", std::string(85, 'w'), {std::string(80, 'w'), "wwwww"}, 5, 1},
    {"full_row_moves_on", std::string(80, 'f'), {std::string(80, 'f'), ""}, 0, 1},
    {"bell_is_not_stored", "a\ab", {"ab"}, 2, 0},
};

// Derives from Debug, so every case starts with no sink and leaves none behind.
class Mono : public Debug, public testing::WithParamInterface<MonoCase> {};

TEST_P(Mono, DisplayHoldsTheText) {
  const MonoCase& mono = GetParam();
  dbg_use_mono();
  testing::internal::CaptureStdout();
  dbg_write(mono.text.c_str());
  // Standard output is captured only to check that the display echoes nothing but a bell.
  const std::string console = testing::internal::GetCapturedStdout();
  for (int row = 0; row < DBG_MONO_ROWS; ++row) {
    // Rows beyond those listed must be blank.
    const std::string expected = row < static_cast<int>(mono.rows.size()) ? mono.rows[row] : "";
    EXPECT_EQ(mono_row_text(row), expected) << "row " << row;
  }
  EXPECT_EQ(dbg_mono_column(), mono.column);
  EXPECT_EQ(dbg_mono_row(), mono.row);
  // A bell is not stored in the display but goes to standard output as "\a"; any other text prints
  // nothing there.
  EXPECT_EQ(console, mono.text.find('\a') != std::string::npos ? "\a" : "");
}

INSTANTIATE_TEST_SUITE_P(Sink, Mono, testing::ValuesIn(mono_cases),
                         [](const testing::TestParamInfo<MonoCase>& info) { return info.param.name; });

TEST_F(Debug, MonoCellsCarryAttributeSeven) {
  dbg_use_mono();
  dbg_print("%c", 'K');
  // Attribute 7 sits in the high byte: 'K' is 0x4B, so the cell reads 0x074B, and cells cleared by
  // the selection are blanks with the same attribute.
  EXPECT_EQ(dbg_mono_cell(0, 0), 'K' | 0x0700);
  EXPECT_EQ(dbg_mono_cell(1, 0), ' ' | 0x0700);
  // Column 80 and row -1 lie outside the display and read as 0.
  EXPECT_EQ(dbg_mono_cell(80, 0), 0);
  EXPECT_EQ(dbg_mono_cell(0, -1), 0);
}

TEST_F(Debug, MonoScrollsBelowTheLastRow) {
  dbg_use_mono();
  dbg_write(lines_from(0, 25).c_str());
  // 26 line feeds: two scrolls, the cursor on the blank bottom row.
  EXPECT_EQ(mono_row_text(0), "L2");
  EXPECT_EQ(mono_row_text(23), "L25");
  EXPECT_EQ(mono_row_text(24), "");
  // After scrolling, the cursor stays on the last row.
  EXPECT_EQ(dbg_mono_row(), 24);
  dbg_write("end");
  EXPECT_EQ(mono_row_text(24), "end");
}

TEST_F(Debug, SelectingMonoClearsTheDisplay) {
  dbg_use_mono();
  dbg_write("old\ntext");
  // Selecting the display directly clears it even when it is already current, unlike a repeated
  // selection through the environment.
  dbg_use_mono();
  EXPECT_EQ(mono_row_text(0), "");
  EXPECT_EQ(mono_row_text(1), "");
  EXPECT_EQ(dbg_mono_column(), 0);
  EXPECT_EQ(dbg_mono_row(), 0);
}

TEST_F(Debug, WindowSinkIsSelectedOnlyOnceRegistered) {
  // With no window function registered, "KRT" leaves no sink, so the write is dropped.
  setenv("DEBUGACTIVE", "KRT", 1);
  dbg_select_from_env();
  EXPECT_EQ(dbg_write("x"), -1);

  dbg_register_window_sink(capture);
  dbg_select_from_env();
  EXPECT_EQ(dbg_write("to the window"), 17);
  EXPECT_EQ(received, "to the window");

  // Removing the window function drops output at once, without any new selection.
  dbg_register_window_sink(nullptr);
  EXPECT_EQ(dbg_write("x"), -1);
}

TEST_F(Debug, EnvironmentSelection) {
  // Names match without regard to case: "Mono" and "MONO" pick the same sink.
  setenv("DEBUGACTIVE", "Mono", 1);
  dbg_select_from_env();
  dbg_write("kept");
  // Selecting the current sink again does nothing: no clear.
  setenv("DEBUGACTIVE", "MONO", 1);
  dbg_select_from_env();
  EXPECT_EQ(mono_row_text(0), "kept");

  setenv("DEBUGACTIVE", "screen", 1);
  dbg_select_from_env();
  testing::internal::CaptureStdout();
  dbg_write("on screen");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "on screen");

  // Unrecognised values, including the empty one, leave the current sink in place.
  for (const char* ignored : {"", "monochrome", "none"}) {
    setenv("DEBUGACTIVE", ignored, 1);
    dbg_select_from_env();
    testing::internal::CaptureStdout();
    dbg_write("still screen");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "still screen") << ignored;
  }
  // An unset variable also keeps the current sink.
  unsetenv("DEBUGACTIVE");
  dbg_select_from_env();
  testing::internal::CaptureStdout();
  dbg_write("unchanged");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "unchanged");
}

// The log sink writes through the machine's files, so these tests run in a
// temporary prefix whose host directory is the current directory.
class DebugLog : public Debug {
protected:
  void SetUp() override {
    Debug::SetUp();
    // A fresh temporary prefix for each test; the machine's current directory is then set to it,
    // so relative log names land in root.
    prefix.emplace();
    root = prefix->root();
    const auto here = os::path_from_host(root);
    ASSERT_TRUE(here.has_value());
    ASSERT_EQ(os::dir_set_current(*here), 0);
  }
  void TearDown() override {
    // Closes any open log before the prefix, and the file with it, is removed.
    dbg_shutdown();
    Debug::TearDown();
    prefix.reset();
  }
  std::string read_back(const std::string& name) const {
    // Binary mode keeps the CR LF pairs exactly as the log wrote them.
    std::ifstream in(root + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool exists(const std::string& name) const { return fs::exists(root + "/" + name); }

  std::optional<test_support::TempPrefix> prefix;
  std::string root;
};

TEST_F(DebugLog, LogIsTextModeAndFlushedAtOnce) {
  dbg_use_log("trace.log", "wt");
  EXPECT_GT(dbg_print("Using script file '%s'\n", "setup.ini"), 0);
  // Flushed: readable while still open; line feeds stored as CR LF.
  EXPECT_EQ(read_back("trace.log"), "Using script file 'setup.ini'\r\n");
  dbg_write("done.\n");
  EXPECT_EQ(read_back("trace.log"), "Using script file 'setup.ini'\r\ndone.\r\n");
}

TEST_F(DebugLog, AppendModeKeepsEarlierText) {
  dbg_use_log("trace.log", "wt");
  dbg_write("first\n");
  dbg_use_log("trace.log", "at");
  dbg_write("second\n");
  EXPECT_EQ(read_back("trace.log"), "first\r\nsecond\r\n");
}

TEST_F(DebugLog, OnlyWriteAndAppendTextModesAreAccepted) {
  dbg_set_sink(capture);
  // Only "wt" and "at" open a log; each of these is refused before any file is created, and the
  // sink already chosen stays current.
  for (const char* mode : {"rt", "w", "wb", "a", "ab", "r+t", "tw", ""}) {
    dbg_use_log("refused.log", mode);
    EXPECT_FALSE(exists("refused.log")) << mode;
  }
  // A null mode is refused too, leaving capture in place.
  dbg_use_log("refused.log", nullptr);
  EXPECT_EQ(dbg_write("still captured"), 17);
}

TEST_F(DebugLog, UnopenableLogStaysSelectedAndFails) {
  // The directories do not exist, so the open fails; unlike a refused mode, the log sink is still
  // selected and both calls return -1.
  dbg_use_log("no\\such\\dir\\x.log", "wt");
  EXPECT_EQ(dbg_write("lost"), -1);
  EXPECT_EQ(dbg_print("lost %d", 1), -1);
}

int open_descriptors() {
  // Counts this process's open descriptors through Linux's /proc; the iterator adds its own
  // descriptor to every count, so the differences stay exact.
  return static_cast<int>(std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

TEST_F(DebugLog, ShutdownAndSinkChangesCloseTheLog) {
  const int before = open_descriptors();
  dbg_use_log("trace.log", "wt");
  // The open log holds exactly one descriptor.
  EXPECT_EQ(open_descriptors(), before + 1);
  dbg_write("one\n");
  dbg_shutdown();
  EXPECT_EQ(open_descriptors(), before);
  // After shutdown no sink remains.
  EXPECT_EQ(dbg_write("after shutdown"), -1);

  dbg_use_log("trace.log", "at");
  dbg_use_log("trace.log", "at"); // reopening closes the first handle
  EXPECT_EQ(open_descriptors(), before + 1);
  dbg_set_sink(capture);
  // Switching to any other sink closes the log.
  EXPECT_EQ(open_descriptors(), before);

  dbg_use_log("trace.log", "at");
  dbg_use_mono();
  EXPECT_EQ(open_descriptors(), before);
  dbg_use_log("trace.log", "at");
  dbg_use_screen();
  EXPECT_EQ(open_descriptors(), before);
  // Every open after the first used append mode and wrote nothing, so the file still holds only
  // the first line.
  EXPECT_EQ(read_back("trace.log"), "one\r\n");
}

TEST_F(DebugLog, EnvironmentLogOpensDebugLog) {
  setenv("DEBUGACTIVE", "LOG", 1);
  dbg_select_from_env();
  dbg_write("from the environment\n");
  // "LOG" selects a log named debug.log in the current directory.
  EXPECT_EQ(read_back("debug.log"), "from the environment\r\n");
  // Already current: the file is not reopened (and so not emptied).
  dbg_select_from_env();
  dbg_write("more\n");
  EXPECT_EQ(read_back("debug.log"), "from the environment\r\nmore\r\n");
}

} // namespace
