// The whole-log reader the uninstaller uses: what it accepts, what it
// makes of each entry, and the damage it refuses.

#include <gtest/gtest.h>

#include <string>

#include "foundation/uninstall_log_reader.h"

namespace {

// The ten header lines the reader needs before any entry: a first line naming the uninstaller, a
// Program line that supplies the program name, and the begin marker.
const std::string HEADER =
    "Quillvane Uninstaller Version 1.0 (Aug 20 1997)\r\n"
    "Copyright line\r\n\r\nInstallation Report\r\nPlease do not modify this file.\r\n\r\n"
    "Program: Duskfen\r\nInstalled: 12/12/26 at 16:40:00.\r\n\r\n-- Log Begin --\r\n";
const std::string END = "-- Log End--\r\n";

TEST(UninstallLogReader, ReadsEveryEntryInOrder) {
  // The reader tolerates a blank line between entries, a bare LF ending, a lower-case keyword and
  // a blank line after the end marker. The space inside the second path stays part of that path.
  const std::string text = HEADER +
                           "MadeDir C:\\Q\r\nCopied C:\\Q\\a b.dat\r\n\r\n"
                           "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\SOFTWARE\\Quillvane\r\n"
                           "madeshortcut C:\\M\\Duskfen.lnk\n" +
                           END + "\r\n";
  std::string problem;
  const std::optional<UlogContents> log = ulog_read_text(text, problem);
  ASSERT_TRUE(log) << problem;
  EXPECT_EQ(log->program, "Duskfen");
  ASSERT_EQ(log->entries.size(), 4U);
  const std::pair<UlogEntryKind, const char*> expected[] = {
      {UlogEntryKind::made_dir, "C:\\Q"},
      {UlogEntryKind::copied, "C:\\Q\\a b.dat"},
      {UlogEntryKind::added_reg_key, "SOFTWARE\\Quillvane"},
      {UlogEntryKind::made_shortcut, "C:\\M\\Duskfen.lnk"},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(log->entries[i].kind, expected[i].first) << i;
    EXPECT_EQ(log->entries[i].path, expected[i].second) << i;
  }
}

TEST(UninstallLogReader, RefusesDamagedLogs) {
  const std::string body = HEADER + "Copied C:\\Q\\a\r\n";
  // Each case gives a fragment that must appear in the problem text. The NUL case passes a length
  // so that the embedded zero byte stays in the string.
  const struct {
    std::string text;
    const char* problem;
  } cases[] = {
      {"", "does not start"},
      {"Some other file\r\n" + body.substr(body.find('\n') + 1) + END, "does not start"},
      {body, "incomplete"},
      {HEADER.substr(0, HEADER.find("-- Log")) + END, "Begin"},
      {"Quillvane Uninstaller Version 1.0\r\n-- Log Begin --\r\n" + END, "no program"},
      {body + "Removed C:\\Q\\a\r\n" + END, "line 12: not an entry"},
      {body + "Copied\r\n" + END, "not an entry"},
      {body + END + "Copied C:\\Q\\b\r\n", "after the end"},
      {body + "AddedRegKey \\\\HKEY_CURRENT_USER\\Software\r\n" + END, "outside HKEY_LOCAL_MACHINE"},
      {body + "AddedRegKey \\\\HKEY_LOCAL_MACHINE\\\r\n" + END, "outside HKEY_LOCAL_MACHINE"},
      {body + std::string("Copied C:\\Q\\\0b\r\n", 14) + END, "line 12: a control character"},
      {body + "Copied C:\\Q\\\rb\r\n" + END, "line 12: a control character"},
      {body + "Copied C:\\" + std::string(ULOG_MAX_LINE, 'x') + "\r\n" + END, "longer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::string problem;
    EXPECT_FALSE(ulog_read_text(c.text, problem));
    EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

TEST(UninstallLogReader, TheLongestLineTheInstallerWritesIsAccepted) {
  const std::string path = "C:\\" + std::string(ULOG_MAX_LINE - 10, 'x');
  ASSERT_EQ(("Copied " + path).size(), ULOG_MAX_LINE);
  std::string problem;
  const std::optional<UlogContents> log = ulog_read_text(HEADER + "Copied " + path + "\r\n" + END, problem);
  ASSERT_TRUE(log) << problem;
  EXPECT_EQ(log->entries.at(0).path, path);
}

} // namespace
