// Registry keys and values in a prefix's system.reg and user.reg: what a
// change leaves in the file, damaged and missing files, two writers, and
// the refusal while a Wine server runs.

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "common/fake_wine_server.h"
#include "common/temp_prefix.h"
#include "os/error.h"
#include "os/registry.h"
#include "os/registry_file.h"

namespace {

using os::Error;
using os::Hive;
using test_support::read_host_file;
using test_support::write_host_file;

// A system.reg in Wine's text format. It holds a stamped key with a #time line, a string, a hex
// value continued onto a second line by a trailing backslash, and a dword. It also holds a key
// without a stamp and a key with a #class line. The doubled backslashes are the file's own
// escapes, and tests compare files against this text byte for byte.
constexpr std::string_view SYSTEM_REG =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win32\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1796990000\n"
    "#time=1dd89663764b800\n"
    "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,"
    "13,14,15,\\\n"
    "  16,17\n"
    "\"Count\"=dword:0000000a\n"
    "\n"
    "[Software\\\\Wine\\\\Drives]\n"
    "\"d:\"=\"cdrom\"\n"
    "\n"
    "[System\\\\Setup] 1796990000\n"
    "#time=1dd89663764b800\n"
    "#class=\"Setup\"\n"
    "\"SystemSetupInProgress\"=dword:00000000\n";

// Each fixture helper checks with EXPECT, not ASSERT, so a failed call is reported and the test
// goes on with an empty key or value.
class Registry : public test_support::PrefixTest {
protected:
  std::string system_reg() const { return prefix.prefix() + "/system.reg"; }
  std::string user_reg() const { return prefix.prefix() + "/user.reg"; }

  // The prefix is restarted after the file is replaced, so the calls that follow start from the
  // new text.
  void install_system_reg(std::string_view text) const {
    write_host_file(system_reg(), text);
    prefix.restart();
  }

  // reg_root gives the hive's root key, and path is opened relative to it.
  static os::RegKey open(Hive hive, std::string_view path) {
    os::RegKey key;
    EXPECT_EQ(os::reg_open_key(os::reg_root(hive), path, key), Error::none) << path;
    return key;
  }

  static std::string query(const os::RegKey& key, std::string_view name) {
    std::string value;
    EXPECT_EQ(os::reg_query_string(key, name, value), Error::none) << name << ": " << os::last_error_text();
    return value;
  }

  // The indexes count up from 0 until a call fails, and the failure must be no_more_items. A stop
  // for any other reason is therefore reported rather than giving a short list.
  static std::vector<std::string> subkeys(const os::RegKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; os::reg_enum_key(key, i, name) == Error::none; ++i)
      names.push_back(name);
    EXPECT_EQ(os::last_error(), Error::no_more_items);
    return names;
  }

  // Value names are gathered the same way as subkeys, ending on no_more_items.
  static std::vector<std::string> values(const os::RegKey& key) {
    std::vector<std::string> names;
    std::string name;
    for (std::uint32_t i = 0; os::reg_enum_value(key, i, name) == Error::none; ++i)
      names.push_back(name);
    EXPECT_EQ(os::last_error(), Error::no_more_items);
    return names;
  }
};

// Only the first occurrence is replaced. Text that is not found fails the test and leaves the
// string unchanged.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
  std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos)
    text.replace(at, from.size(), to);
  return text;
}

TEST_F(Registry, ChangesRewriteOnlyTheirOwnLines) {
  install_system_reg(SYSTEM_REG);
  // before and after bracket the writes, so the stamp in the new key's header can be checked to
  // fall between them.
  const std::time_t before = std::time(nullptr);

  os::RegKey current = open(Hive::local_machine, "Software\\Microsoft\\Windows\\CurrentVersion");
  ASSERT_EQ(os::reg_set_string(current, "ProgramFilesDir", "D:\\Program Files"), Error::none);
  ASSERT_EQ(os::reg_delete_value(current, "Count"), Error::none);
  ASSERT_EQ(os::reg_set_string(open(Hive::local_machine, "Software\\Wine\\Drives"), "e:", "hd"), Error::none);
  os::RegKey product;
  bool created = false;
  // SOFTWARE matches the existing Software key and takes its spelling in product.path. The new
  // parts keep the caller's spelling.
  ASSERT_EQ(os::reg_create_key(os::reg_root(Hive::local_machine), "SOFTWARE\\Quillvane\\Duskfen\\1.0",
                               product, created),
            Error::none);
  EXPECT_TRUE(created);
  EXPECT_EQ(product.path, "Software\\Quillvane\\Duskfen\\1.0");
  // The empty value name is the key's default value, written as @= in the file.
  ASSERT_EQ(os::reg_set_string(product, "", "C:\\GAMES\\DUSKFEN"), Error::none);
  const std::time_t after = std::time(nullptr);

  // The expected text is SYSTEM_REG with each change made in place. The changed string is
  // rewritten in its own line and the deleted dword line is gone. e: follows d:, the last line of
  // its block. Every other byte, including the #time lines, is unchanged.
  std::string expected(SYSTEM_REG);
  expected = replace_once(expected, "\"C:\\\\Program Files\"", "\"D:\\\\Program Files\"");
  expected = replace_once(expected, "\"Count\"=dword:0000000a\n", "");
  expected = replace_once(expected, "\"d:\"=\"cdrom\"\n", "\"d:\"=\"cdrom\"\n\"e:\"=\"hd\"\n");
  std::string file = read_host_file(system_reg());
  // The file must be longer than the edited text, since the new key is appended after it.
  ASSERT_GT(file.size(), expected.size());
  EXPECT_EQ(file.substr(0, expected.size()), expected);

  // The new key is appended, set off by blank lines and stamped as Wine
  // stamps a key (seconds since 1970 and a FILETIME).
  std::smatch match;
  const std::string tail = file.substr(expected.size());
  ASSERT_TRUE(
      std::regex_match(tail, match,
                       std::regex("\n\\[Software\\\\\\\\Quillvane\\\\\\\\Duskfen\\\\\\\\1\\.0\\] ([0-9]+)\n"
                                  "#time=([0-9a-f]+)\n@=\"C:\\\\\\\\GAMES\\\\\\\\DUSKFEN\"\n\n")))
      << tail;
  const long long stamp = std::stoll(match[1]);
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, after);
  // A FILETIME counts 100-nanosecond ticks since 1601, which is 11644473600 seconds before 1970.
  // So a stamp of 0 would give 116444736000000000.
  EXPECT_EQ(std::stoull(match[2], nullptr, 16),
            (static_cast<unsigned long long>(stamp) + 11644473600ull) * 10000000ull);

  // A fresh start reads back what was written.
  prefix.restart();
  EXPECT_EQ(query(open(Hive::local_machine, "Software\\Quillvane\\Duskfen\\1.0"), ""), "C:\\GAMES\\DUSKFEN");
  EXPECT_EQ(query(open(Hive::local_machine, "Software\\Wine\\Drives"), "e:"), "hd");
  // Count is gone, and the remaining values keep their order in the file.
  EXPECT_EQ(values(open(Hive::local_machine, "Software\\Microsoft\\Windows\\CurrentVersion")),
            (std::vector<std::string>{"ProgramFilesDir", "Blob"}));
}

TEST_F(Registry, CreatesParentsAndEnumeratesInFileOrder) {
  install_system_reg(SYSTEM_REG);
  os::RegKey key;
  bool created = false;
  // Creating four levels at once also creates A and B.
  ASSERT_EQ(os::reg_create_key(os::reg_root(Hive::local_machine), "Software\\A\\B\\C", key, created),
            Error::none);
  EXPECT_TRUE(created);
  for (std::string_view parent : {"Software\\A", "Software\\A\\B"}) {
    os::RegKey found;
    EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::local_machine), parent, found), Error::none) << parent;
  }
  // Creating an existing key, or one that only stood in another's path,
  // opens it.
  for (std::string_view existing : {"Software\\A\\B\\C", "software\\a", "System"}) {
    ASSERT_EQ(os::reg_create_key(os::reg_root(Hive::local_machine), existing, key, created), Error::none);
    EXPECT_FALSE(created) << existing;
  }
  // A key opened relative to another.
  os::RegKey a = open(Hive::local_machine, "Software\\A");
  ASSERT_EQ(os::reg_create_key(a, "B\\D", key, created), Error::none);
  EXPECT_TRUE(created);
  // A relative create joins its path onto the parent's path.
  EXPECT_EQ(key.path, "Software\\A\\B\\D");

  // Subkeys come in the order they first appear in the file. Software precedes System, and the new
  // A comes after Microsoft and Wine.
  EXPECT_EQ(subkeys(os::reg_root(Hive::local_machine)), (std::vector<std::string>{"Software", "System"}));
  EXPECT_EQ(subkeys(open(Hive::local_machine, "Software")),
            (std::vector<std::string>{"Microsoft", "Wine", "A"}));
  EXPECT_EQ(subkeys(open(Hive::local_machine, "Software\\A\\B")), (std::vector<std::string>{"C", "D"}));
  EXPECT_EQ(subkeys(open(Hive::local_machine, "Software\\A\\B\\C")), std::vector<std::string>{});

  // A value on a key that so far had no block of its own gives it one.
  ASSERT_EQ(os::reg_set_string(open(Hive::local_machine, "Software\\A\\B"), "Mid", "1"), Error::none);
  prefix.restart();
  EXPECT_EQ(query(open(Hive::local_machine, "Software\\A\\B"), "Mid"), "1");
  // Giving B a block of its own leaves the order of C and D as it was.
  EXPECT_EQ(subkeys(open(Hive::local_machine, "Software\\A\\B")), (std::vector<std::string>{"C", "D"}));
}

TEST_F(Registry, NamesMatchWithoutCaseAndKeepTheirSpelling) {
  install_system_reg(SYSTEM_REG);
  os::RegKey drives = open(Hive::local_machine, "SOFTWARE\\wine\\DRIVES");
  // The opened key's path takes the file's spelling, not the caller's.
  EXPECT_EQ(drives.path, "Software\\Wine\\Drives");
  EXPECT_EQ(query(drives, "D:"), "cdrom");
  ASSERT_EQ(os::reg_set_string(drives, "D:", "hd"), Error::none);
  // The value is set as D:, but its line keeps the file's spelling d:.
  EXPECT_NE(read_host_file(system_reg()).find("\n\"d:\"=\"hd\"\n"), std::string::npos);
  EXPECT_EQ(values(drives), std::vector<std::string>{"d:"});
}

TEST_F(Registry, ReportsMissingKeysValuesAndOtherTypes) {
  install_system_reg(SYSTEM_REG);
  os::RegKey key;
  std::string value;
  EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::local_machine), "Software\\Nowhere", key),
            Error::file_not_found);
  // The error text names the key in full, with the hive's Windows name in front.
  EXPECT_NE(os::last_error_text().find("HKEY_LOCAL_MACHINE\\Software\\Nowhere"), std::string::npos);
  os::RegKey current = open(Hive::local_machine, "Software\\Microsoft\\Windows\\CurrentVersion");
  EXPECT_EQ(os::reg_query_string(current, "Missing", value), Error::file_not_found);
  // Count is a dword and Blob is hex. Neither is a string, so reading them as strings is
  // invalid_parameter, not a converted value.
  EXPECT_EQ(os::reg_query_string(current, "Count", value), Error::invalid_parameter);
  EXPECT_EQ(os::reg_query_string(current, "Blob", value), Error::invalid_parameter);
  EXPECT_EQ(os::reg_delete_value(current, "Missing"), Error::file_not_found);
  // This key is built directly rather than opened, and names a key the file lacks. Writing to it
  // or enumerating it is file_not_found.
  const os::RegKey gone{Hive::local_machine, "Software\\Gone"};
  EXPECT_EQ(os::reg_set_string(gone, "x", "y"), Error::file_not_found);
  EXPECT_EQ(os::reg_enum_value(gone, 0, value), Error::file_not_found);
  // None of these failures touched the file.
  EXPECT_EQ(read_host_file(system_reg()), SYSTEM_REG);
}

TEST_F(Registry, StringsRoundTripThroughWinesEscapes) {
  struct Case {
    std::string_view text;
    std::string_view in_file;
    std::string_view read_back;
  };
  // Each case gives the text set, its form in the file and the text read back, which here always
  // equals the text set. Backslashes and quotes are escaped, tab and line feed become \t and \n,
  // and non-ASCII bytes go through the code page to \x escapes.
  const Case cases[] = {
      {"C:\\Games\\\"X\"", "\"C:\\\\Games\\\\\\\"X\\\"\"", "C:\\Games\\\"X\""},
      {"tab\there\nnext", "\"tab\\there\\nnext\"", "tab\there\nnext"},
      // ANSI text: "Café €1" in Windows-1252, its UTF-16 in the file.
      {"Caf\xe9 \x80"
       "1",
       "\"Caf\\xe9 \\x20ac1\"",
       "Caf\xe9 \x80"
       "1"},
      {"\x81\x9f", "\"\\x81\\x178\"", "\x81\x9f"},
      {"", "\"\"", ""},
  };
  os::RegKey key;
  bool created = false;
  // These values go to the current-user hive, so the file checked is user.reg.
  ASSERT_EQ(os::reg_create_key(os::reg_root(Hive::current_user), "Software\\Escapes", key, created),
            Error::none);
  for (const Case& c : cases) {
    ASSERT_EQ(os::reg_set_string(key, "v", c.text), Error::none);
    EXPECT_NE(read_host_file(user_reg()).find("\n\"v\"=" + std::string(c.in_file) + "\n"), std::string::npos)
        << c.in_file;
    // The prefix is restarted before each query, so the value is read from the file rather than
    // from what was just set.
    prefix.restart();
    EXPECT_EQ(query(key, "v"), c.read_back);
  }
}

TEST_F(Registry, NamesAreAnsiAndWhatTheCodePageCannotShowReadsAsQuestionMarks) {
  // One key name and one string value in this file hold a \x escape that the code page cannot
  // show.
  install_system_reg("WINE REGISTRY Version 2\n\n[Software\\\\\\x4e2d] 1\n\n"
                     "[Software\\\\T] 1\n\"t\"=\"a\\x4e2d\"\n");
  os::RegKey key;
  bool created = false;
  // The byte 0xE9 in the key name is written to the file as the escape \xe9.
  ASSERT_EQ(os::reg_create_key(os::reg_root(Hive::local_machine), "Software\\Caf\xe9", key, created),
            Error::none);
  EXPECT_TRUE(created);
  ASSERT_EQ(os::reg_set_string(key, "N\xe9", "\x80"), Error::none);
  EXPECT_NE(read_host_file(system_reg()).find("[Software\\\\Caf\\xe9] "), std::string::npos);
  EXPECT_NE(read_host_file(system_reg()).find("\n\"N\\xe9\"=\"\\x20ac\"\n"), std::string::npos);
  prefix.restart();
  EXPECT_EQ(query(open(Hive::local_machine, "SOFTWARE\\CAF\xe9"), "N\xe9"), "\x80");
  EXPECT_EQ(values(open(Hive::local_machine, "Software\\Caf\xe9")), std::vector<std::string>{"N\xe9"});
  // The key the code page cannot show is listed as "?", in file order, with the new key last.
  EXPECT_EQ(subkeys(open(Hive::local_machine, "Software")), (std::vector<std::string>{"?", "T", "Caf\xe9"}));
  // The value's character that cannot be shown reads back as a question mark.
  EXPECT_EQ(query(open(Hive::local_machine, "Software\\T"), "t"), "a?");
  // An ANSI name cannot spell the key the code page cannot show.
  os::RegKey unnamed;
  EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::local_machine), "Software\\?", unnamed),
            Error::file_not_found);
}

TEST_F(Registry, LaterLinesWinWhenAKeyAppearsTwice) {
  // Two blocks name the same key in different case, and the text has no final line feed.
  install_system_reg(
      "WINE REGISTRY Version 2\n\n[A] 1\n\"v\"=\"first\"\n\"w\"=\"1\"\n\n[a] 2\n\"V\"=\"second\"");
  os::RegKey key = open(Hive::local_machine, "A");
  EXPECT_EQ(query(key, "v"), "second");
  // Each name is listed once, at its first appearance and in that spelling, although the second
  // block's V is the value in force.
  EXPECT_EQ(values(key), (std::vector<std::string>{"v", "w"}));
  // The value is set where it is in force; the file had no final line feed.
  ASSERT_EQ(os::reg_set_string(key, "v", "third"), Error::none);
  ASSERT_EQ(os::reg_set_string(key, "x", "new"), Error::none);
  // The new string replaces the line in force and keeps its spelling V. The new value x joins that
  // later block, and a line feed now ends the file.
  EXPECT_EQ(read_host_file(system_reg()),
            "WINE REGISTRY Version 2\n\n[A] 1\n\"v\"=\"first\"\n\"w\"=\"1\"\n\n[a] "
            "2\n\"V\"=\"third\"\n\"x\"=\"new\"\n");
  ASSERT_EQ(os::reg_delete_value(key, "v"), Error::none);
  std::string value;
  // After the delete, the first block's "first" does not come back into force.
  EXPECT_EQ(os::reg_query_string(key, "v", value), Error::file_not_found);
}

TEST_F(Registry, DeletingKeysDeepestFirstGivesTheFileBackByteForByte) {
  install_system_reg(SYSTEM_REG);
  const std::string before = read_host_file(system_reg());
  os::RegKey acme;
  os::RegKey made;
  bool created = false;
  ASSERT_EQ(os::reg_create_key(os::reg_root(Hive::local_machine), "Software\\Acme", acme, created),
            Error::none);
  ASSERT_EQ(os::reg_create_key(acme, "Game", made, created), Error::none);
  ASSERT_EQ(os::reg_set_string(made, "Path", "C:\\GAME"), Error::none);
  // A key with subkeys stays, as on Windows NT; so does the hive's root.
  EXPECT_EQ(os::reg_delete_key(acme), Error::access_denied);
  EXPECT_EQ(os::reg_delete_key(os::reg_root(Hive::local_machine)), Error::access_denied);
  ASSERT_EQ(os::reg_delete_key(made), Error::none);
  os::RegKey opened;
  EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::local_machine), "Software\\Acme\\Game", opened),
            Error::file_not_found);
  EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::local_machine), "Software\\Acme", opened), Error::none);
  // Deleting a key that is already gone is file_not_found.
  EXPECT_EQ(os::reg_delete_key(made), Error::file_not_found);
  ASSERT_EQ(os::reg_delete_key(acme), Error::none);
  // Deleting the new keys leaves the existing key's values intact.
  EXPECT_EQ(values(open(Hive::local_machine, "System\\Setup")),
            std::vector<std::string>{"SystemSetupInProgress"});
  // Only the blank line that set the first new key off from the file's
  // last one stays.
  EXPECT_EQ(read_host_file(system_reg()), before + "\n");
}

TEST_F(Registry, DamagedFileIsReportedAndNeverRewritten) {
  // The three damaged texts are cut off inside a quoted string, a line of control bytes after a
  // key, and an empty file with no header.
  const std::string damaged[] = {
      std::string(SYSTEM_REG.substr(0, SYSTEM_REG.find("Program Files"))), // cut off mid-string
      "WINE REGISTRY Version 2\n[Software] 1\n\x01\x02 binary junk\n",
      "",
  };
  for (const std::string& text : damaged) {
    install_system_reg(text);
    os::RegKey key;
    bool created = false;
    // Any use of the damaged hive reports registry_corrupt, and the message names the file and a
    // line number.
    EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::local_machine), "Software", key), Error::registry_corrupt);
    EXPECT_NE(os::last_error_text().find(system_reg()), std::string::npos) << os::last_error_text();
    EXPECT_NE(os::last_error_text().find("line "), std::string::npos) << os::last_error_text();
    EXPECT_EQ(os::reg_set_string(os::reg_root(Hive::local_machine), "x", "y"), Error::registry_corrupt);
    EXPECT_EQ(os::reg_create_key(os::reg_root(Hive::local_machine), "Software\\New", key, created),
              Error::registry_corrupt);
    // The refused writes leave the damaged file exactly as it was, rather than rewriting it from
    // what could be parsed.
    EXPECT_EQ(read_host_file(system_reg()), text);
    // The other hive is unaffected.
    EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::current_user), "Software\\Wine", key), Error::none);
  }
}

TEST_F(Registry, MissingFileHasNoKeysAndTheFirstWriteCreatesIt) {
  // A missing user.reg reads as a hive with no keys.
  std::filesystem::remove(user_reg());
  prefix.restart();
  os::RegKey key;
  std::string name;
  EXPECT_EQ(os::reg_open_key(os::reg_root(Hive::current_user), "Software", key), Error::file_not_found);
  EXPECT_EQ(os::reg_enum_key(os::reg_root(Hive::current_user), 0, name), Error::no_more_items);
  // Reading and enumerating a missing hive do not create its file.
  EXPECT_FALSE(std::filesystem::exists(user_reg()));

  bool created = false;
  ASSERT_EQ(os::reg_create_key(os::reg_root(Hive::current_user), "Software\\Wine", key, created),
            Error::none);
  ASSERT_EQ(os::reg_set_string(key, "Version", "nt40"), Error::none);
  const std::string text = read_host_file(user_reg());
  // The first write creates the file with Wine's header.
  EXPECT_TRUE(text.starts_with("WINE REGISTRY Version 2\n;; All keys relative to ")) << text;
  os::RegFile file;
  std::string error;
  ASSERT_TRUE(os::regfile_parse(text, file, error)) << error;
  // Only Software\Wine holds a value, so it is the only block. Software gets no block of its own.
  ASSERT_EQ(file.blocks.size(), 1u);
  EXPECT_EQ(file.blocks[0].path, "Software\\Wine");
  EXPECT_NE(text.find("\n\"Version\"=\"nt40\"\n"), std::string::npos);
  // Nothing is left behind but the file itself.
  for (const auto& entry : std::filesystem::directory_iterator(prefix.prefix()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
}

TEST_F(Registry, ChangesOfAnotherProcessAreKept) {
  install_system_reg(SYSTEM_REG);
  os::RegKey drives = open(Hive::local_machine, "Software\\Wine\\Drives");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child shares our parsed copy; its write must not be lost by ours.
    _exit(os::reg_set_string(drives, "f:", "network") == Error::none ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The parent's write keeps the child's f:, so it changes the file's current contents rather than
  // only its own parsed copy.
  ASSERT_EQ(os::reg_set_string(drives, "g:", "floppy"), Error::none);
  EXPECT_EQ(query(drives, "f:"), "network");
  EXPECT_NE(read_host_file(system_reg()).find("\"d:\"=\"cdrom\"\n\"f:\"=\"network\"\n\"g:\"=\"floppy\"\n"),
            std::string::npos);
}

// A single change, or a batch's changes at its end, that cannot be written
// are reported, and the file and what later changes see are as before.
TEST_F(Registry, AFailedWriteIsReportedAndLosesNothing) {
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "a batch" : "a single change");
    install_system_reg(SYSTEM_REG);
    os::RegKey drives = open(Hive::local_machine, "Software\\Wine\\Drives");
    // Something in the way of the temporary file stops the write.
    const std::string blocker = system_reg() + "." + std::to_string(getpid()) + ".tmp";
    std::filesystem::create_directories(blocker + "/inside");
    if (batch) {
      ASSERT_EQ(os::reg_batch_begin(), Error::none);
      ASSERT_EQ(os::reg_set_string(drives, "e:", "hd"), Error::none);
      // In a batch, the set itself succeeds, and the failure shows only when the batch ends and
      // writes.
      EXPECT_NE(os::reg_batch_end(), Error::none);
    } else {
      EXPECT_NE(os::reg_set_string(drives, "e:", "hd"), Error::none);
    }
    EXPECT_NE(os::last_error_text().find(system_reg()), std::string::npos) << os::last_error_text();
    EXPECT_EQ(read_host_file(system_reg()), SYSTEM_REG);
    std::string value;
    // The change that could not be written is also gone from what later reads see.
    EXPECT_EQ(os::reg_query_string(drives, "e:", value), Error::file_not_found);

    // The next change is written at once.
    std::filesystem::remove_all(blocker);
    ASSERT_EQ(os::reg_set_string(drives, "f:", "hd"), Error::none);
    // The next successful write does not bring back the lost e:.
    EXPECT_EQ(os::reg_query_string(drives, "e:", value), Error::file_not_found);
    EXPECT_EQ(query(drives, "f:"), "hd");
    EXPECT_NE(read_host_file(system_reg()).find("\"f:\"=\"hd\""), std::string::npos);
  }
}

TEST_F(Registry, ABatchWritesOnceAtItsEndAndKeepsOthersWaiting) {
  install_system_reg(SYSTEM_REG);
  os::RegKey drives = open(Hive::local_machine, "Software\\Wine\\Drives");
  struct stat before {};
  ASSERT_EQ(stat(system_reg().c_str(), &before), 0);

  ASSERT_EQ(os::reg_batch_begin(), Error::none);
  // A second begin nests. Only the matching second end writes.
  ASSERT_EQ(os::reg_batch_begin(), Error::none); // part of the same batch
  os::RegKey made;
  bool created = false;
  ASSERT_EQ(
      os::reg_create_key(os::reg_root(Hive::local_machine), "Software\\Quillvan\\Duskfen", made, created),
      Error::none);
  EXPECT_TRUE(created);
  ASSERT_EQ(os::reg_set_string(made, "Path", "C:\\DUSKFEN"), Error::none);
  ASSERT_EQ(os::reg_set_string(drives, "e:", "hd"), Error::none);
  // A refused change leaves the batch's earlier ones in place.
  EXPECT_EQ(os::reg_set_string(os::RegKey{Hive::local_machine, "Software\\Missing"}, "x", "y"),
            Error::file_not_found);
  EXPECT_EQ(query(made, "Path"), "C:\\DUSKFEN");
  EXPECT_EQ(query(drives, "e:"), "hd");
  ASSERT_EQ(os::reg_batch_end(), Error::none); // the inner batch's end writes nothing
  // Nothing reaches the file while the outer batch is open.
  EXPECT_EQ(read_host_file(system_reg()), SYSTEM_REG);

  // Another of our processes waits for the batch to end before it writes.
  int ready[2];
  // The pipe tells the parent when the child is about to write. The parent then waits 100 ms and
  // checks that the child has not finished.
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // reg_reset clears the registry state the child inherited, so the child does not write as part
    // of the parent's open batch.
    os::reg_reset();
    const char go = 'g';
    (void)!write(ready[1], &go, 1);
    _exit(os::reg_set_string(drives, "f:", "network") == Error::none ? 0 : 1);
  }
  char go = 0;
  ASSERT_EQ(read(ready[0], &go, 1), 1);
  usleep(100 * 1000);
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child is still running, which here means it is
  // blocked until the batch ends.
  EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the other process wrote during the batch";

  // Ending the batch writes its changes and lets the child's write through. The final file holds
  // e: and f: together, so neither write lost the other.
  ASSERT_EQ(os::reg_batch_end(), Error::none);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  close(ready[0]);
  close(ready[1]);
  const std::string text = read_host_file(system_reg());
  EXPECT_NE(text.find("\"d:\"=\"cdrom\"\n\"e:\"=\"hd\"\n\"f:\"=\"network\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"Path\"=\"C:\\\\DUSKFEN\"\n"), std::string::npos) << text;
  // An end with no batch open does nothing and succeeds.
  EXPECT_EQ(os::reg_batch_end(), Error::none); // no batch open: nothing to do
}

// Where a server for the prefix may sit: the file in the prefix, its
// contents, and the server directory's parent.
struct ServerPlace {
  // what labels the case in the trace. file is the content written to the prefix's wineserver
  // file, and parent is the directory in which the fake server's directory is made.
  const char* what;
  std::string file; // "" for no "wineserver" file
  std::string parent;
};

TEST_F(Registry, RefusesToWriteWhileAWineServerRuns) {
  install_system_reg(SYSTEM_REG);
  const std::string name = test_support::server_dir_name(prefix.prefix());
  // The upstream parent directory is created only when missing, and it is removed at the end only
  // if this test made it.
  const std::string upstream_parent = "/tmp/.wine-" + std::to_string(getuid());
  const bool upstream_existed = std::filesystem::exists(upstream_parent);
  if (!upstream_existed) {
    ASSERT_EQ(mkdir(upstream_parent.c_str(), 0700), 0);
  }
  // Debian's Wine writes the bare name of a directory of $TMPDIR.
  const std::string temp = prefix.root() + "/temp";
  std::filesystem::create_directories(temp);
  const char* old_tmpdir = std::getenv("TMPDIR");
  const std::string saved_tmpdir = old_tmpdir ? old_tmpdir : "";
  setenv("TMPDIR", temp.c_str(), 1);

  // The four places are a bare directory name in the file, taken relative to TMPDIR, and an
  // absolute path in the file. Then, with no file, a wine-* directory under TMPDIR, and finally
  // the upstream directory under /tmp.
  const ServerPlace places[] = {
      {"bare name in TMPDIR", "wine-Ab12Cd\n", temp + "/wine-Ab12Cd"},
      {"absolute path", prefix.root() + "/wine-private\n", prefix.root() + "/wine-private"},
      {"no file, a wine-* directory of TMPDIR", "", temp + "/wine-Zz99Yy"},
      {"upstream", "", upstream_parent},
  };
  for (const ServerPlace& place : places) {
    SCOPED_TRACE(place.what);
    // The wineserver file from the previous place is removed before each case writes its own.
    std::filesystem::remove(prefix.prefix() + "/wineserver");
    if (!place.file.empty()) {
      write_host_file(prefix.prefix() + "/wineserver", place.file);
    }
    prefix.restart();
    os::RegKey drives = open(Hive::local_machine, "Software\\Wine\\Drives");
    const std::string server_dir = place.parent + "/" + name;
    {
      // The fake server runs only for this block. Once the block ends, its directory stays behind
      // until the cleanup at the end of the loop.
      test_support::FakeServer server(server_dir);
      EXPECT_EQ(os::reg_check_writable(), Error::sharing_violation);
      // Standard error is captured, so the test can check how often the refusal is printed.
      testing::internal::CaptureStderr();
      EXPECT_EQ(os::reg_set_string(drives, "e:", "hd"), Error::sharing_violation);
      const std::string text = os::last_error_text();
      EXPECT_NE(text.find("Wine is running for the prefix " + prefix.prefix()), std::string::npos) << text;
      EXPECT_NE(text.find("wineserver -k"), std::string::npos) << text;
      os::RegKey key;
      bool created = false;
      EXPECT_EQ(os::reg_create_key(os::reg_root(Hive::local_machine), "Software\\New", key, created),
                Error::sharing_violation);
      // No batch opens, and the changes after it are refused as well.
      EXPECT_EQ(os::reg_batch_begin(), Error::sharing_violation);
      EXPECT_EQ(os::reg_set_string(drives, "e:", "hd"), Error::sharing_violation);
      // Ending a batch that never opened succeeds.
      EXPECT_EQ(os::reg_batch_end(), Error::none);
      // Said once on standard error, however many writes it stops.
      EXPECT_EQ(testing::internal::GetCapturedStderr(), text + "\n");
      // Reading goes on.
      EXPECT_EQ(query(drives, "d:"), "cdrom");
      EXPECT_EQ(read_host_file(system_reg()), SYSTEM_REG);
    }
    // Once the server is gone its stale lock file does not stop us.
    EXPECT_EQ(os::reg_check_writable(), Error::none);
    EXPECT_EQ(os::reg_set_string(drives, "e:", "hd"), Error::none);
    // e: is deleted again, so the next place starts from the same file.
    ASSERT_EQ(os::reg_delete_value(drives, "e:"), Error::none);
    std::filesystem::remove_all(server_dir);
  }
  // TMPDIR is put back as it was, or unset if it had no value before.
  if (old_tmpdir) {
    setenv("TMPDIR", saved_tmpdir.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  if (!upstream_existed) {
    std::filesystem::remove(upstream_parent);
  }
}

} // namespace
