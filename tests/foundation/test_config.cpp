/*
 * Checks the configuration store. A Config's entries are sections, each entry's data is a
 * StringMap of keys, and each key's data holds a pointer to its value text; dump and sections read
 * that layout directly. Sections and keys are looked up regardless of case and kept in
 * case-insensitive sorted order. A section keeps its first spelling, while a key takes the
 * spelling of its latest set. The tests cover the text helpers, the line parser, typed getters and
 * setters, lists, and reading and writing files on the host and inside archive databases. The
 * parser's current section is process state and carries over from one line or file to the next.
 */
#include "common/temp_prefix.h"
#include "foundation/archive.h"
#include "foundation/config.h"
#include "foundation/track_memory.h"
#include "os/file.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using test_support::TempPrefix;

// One flattened setting. The defaulted == and the << operator let gtest compare and print whole
// vectors of them.
struct Setting {
  std::string section;
  std::string key;
  std::string value;
  bool operator==(const Setting&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Setting& s) {
  return out << '[' << s.section << "] " << s.key << '=' << s.value;
}

// Everything the Config holds, in stored order.
std::vector<Setting> dump(const Config& config) {
  std::vector<Setting> all;
  for (int i = 0; i < config.count; ++i) {
    // Each section's data is its StringMap of keys.
    const auto* keys = static_cast<const StringMap*>(config.entries[i].data);
    for (int k = 0; k < keys->count; ++k) {
      const char* value = nullptr;
      // The key's data holds the bytes of a char pointer to the value text, copied out with
      // memcpy.
      std::memcpy(&value, keys->entries[k].data, sizeof value);
      all.push_back({config.entries[i].key, keys->entries[k].key, value});
    }
  }
  return all;
}

std::vector<std::string> sections(const Config& config) {
  std::vector<std::string> names;
  for (int i = 0; i < config.count; ++i)
    names.emplace_back(config.entries[i].key);
  return names;
}

// Feeds each line to the parser through a writable copy.
void parse(Config& config, const std::vector<std::string>& lines) {
  for (const auto& line : lines) {
    // cfg_read_line takes a writable buffer, so each line is copied and the caller's strings stay
    // intact. Every line must return 1, including lines the parser ignores.
    std::string copy = line;
    EXPECT_EQ(cfg_read_line(config, copy.data()), 1) << line;
  }
}

class ConfigTest : public ::testing::Test {
protected:
  // Each fixture test starts from a Config with room for 24 sections and must free it with result
  // 1.
  void SetUp() override { ASSERT_EQ(cfg_init(config, 24), 1); }
  void TearDown() override { EXPECT_EQ(cfg_free(config), 1); }
  Config config{};
};

// Only the standard C white-space characters (space, \t, \n, \v, \f, \r) are removed, and only at
// the ends, so inner spaces stay. 0x1F and 0xA0 are not white space and survive. A null buffer
// returns 0.
TEST(ConfigText, StripRemovesWhiteSpaceAtBothEnds) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"", ""},
      {"abc", "abc"},
      {"  abc  ", "abc"},
      {" \t\n\v\f\r", ""},
      {"a b", "a b"},
      {"\ta b\r\n", "a b"},
      {"x ", "x"},
      {" x", "x"},
      {"\x1f"
       "a",
       "\x1f"
       "a"},
      {"a\xa0", "a\xa0"},
  };
  for (const auto& c : cases) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    EXPECT_EQ(cfg_strip(buffer), 1);
    EXPECT_STREQ(buffer, c.out) << '"' << c.in << '"';
  }
  EXPECT_EQ(cfg_strip(nullptr), 0);
}

// Splits at the first '=' and strips both halves into the caller's buffers, leaving the line
// unchanged. A line without '=' returns 0 and leaves both buffers as they were.
TEST(ConfigText, SplitPairCutsAtTheFirstEqualsSign) {
  struct Case {
    const char* line;
    int result;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"Title = My Game", 1, "Title", "My Game"},
      {"a=b=c", 1, "a", "b=c"},
      {"=x", 1, "", "x"},
      {"x=", 1, "x", ""},
      {" = ", 1, "", ""},
      {"none", 0, "", ""},
      {"k\t=\tv\r\n", 1, "k", "v"},
  };
  for (const auto& c : cases) {
    std::string line = c.line;
    char key[CFG_TEXT_SIZE] = "";
    char value[CFG_TEXT_SIZE] = "";
    EXPECT_EQ(cfg_split_pair(line.data(), key, value), c.result) << c.line;
    EXPECT_STREQ(key, c.key) << c.line;
    EXPECT_STREQ(value, c.value) << c.line;
    EXPECT_EQ(line, c.line) << "the line is left as it was";
  }

  // Keys and values longer than their buffers are cut at 255 characters.
  std::string line = std::string(300, 'k') + "=" + std::string(400, 'v');
  char key[CFG_TEXT_SIZE];
  char value[CFG_TEXT_SIZE];
  EXPECT_EQ(cfg_split_pair(line.data(), key, value), 1);
  EXPECT_EQ(std::string(key), std::string(255, 'k'));
  EXPECT_EQ(std::string(value), std::string(255, 'v'));
  EXPECT_EQ(cfg_split_pair(nullptr, key, value), 0);
}

// A comment after ';' is dropped. A section met again in another spelling keeps its first
// spelling, while the key takes its last spelling and last value. A bracketed name anywhere on a
// line makes the whole line a header, even after key text. A '[' with no ']' stays part of the
// value, and lines without '=' are ignored. ';' cuts the line before any ']', so "[T;]" is no
// header and "k=[v;]" yields "[v". Returning to section A merges its keys in sorted order.
TEST_F(ConfigTest, ParsesCommentsHeadersAndKeyLines) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::vector<Setting> expected;
  };
  const Case cases[] = {
      {"comment after a value", {"[S]", "Title = My Game ; the name"}, {{"S", "Title", "My Game"}}},
      {"one section in two spellings, last key wins",
       {"[ Install ]", "KEY=1", "[install]", "key=2"},
       {{"Install", "key", "2"}}},
      {"header after a key line", {"[S]", "Path=C:\\GAMES [new]", "x=1"}, {{"new", "x", "1"}}},
      {"open bracket in a value", {"[S]", "Name=[Beta"}, {{"S", "Name", "[Beta"}}},
      {"empty key and value", {"[S]", "=x", "y=", "z"}, {{"S", "", "x"}, {"S", "y", ""}}},
      {"ignored lines", {"[S]", "", "   ", "; k=v", "no equals", "[T", "]x["}, {}},
      {"comment hides the closing bracket", {"[S]", "[T;]", "k=[v;]"}, {{"S", "k", "[v"}}},
      {"text around a header", {"junk [ A ] more", "k=1"}, {{"A", "k", "1"}}},
      {"header continued",
       {"[A]", "k=1", "[B]", "x=2", "[a]", "j=3"},
       {{"A", "j", "3"}, {"A", "k", "1"}, {"B", "x", "2"}}},
      {"line end kept by the file", {"[S]", "k = v\r\n"}, {{"S", "k", "v"}}},
  };
  for (const auto& c : cases) {
    Config fresh{};
    ASSERT_EQ(cfg_init(fresh, 2), 1);
    parse(fresh, c.lines);
    EXPECT_EQ(dump(fresh), c.expected) << c.what;
    cfg_free(fresh);
  }
}

// Keys before any header land in section "Unknown". The parser's section persists within a
// process, so the check runs in a child process, and the threadsafe death-test style starts that
// child as a fresh run of the binary. Exit code 0 means the key was found with value "1".
TEST(ConfigParser, KeysBeforeTheFirstHeaderGoToUnknown) {
  // The parser's section is process state, so this runs in a fresh process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Config config{};
        cfg_init(config, 4);
        char line[] = "early=1";
        cfg_read_line(config, line);
        const char* value = nullptr;
        std::exit(cfg_get_text(config, "Unknown", "early", value) == 1 && std::strcmp(value, "1") == 0 ? 0
                                                                                                       : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Lookups ignore case and hand back the stored text itself. Setting under another spelling
// replaces both the value and the key's spelling.
TEST_F(ConfigTest, GetAndSetText) {
  EXPECT_EQ(cfg_set_text(config, "Strings", "Hello", "World"), 1);
  const char* value = nullptr;
  ASSERT_EQ(cfg_get_text(config, "STRINGS", "hello", value), 1);
  EXPECT_STREQ(value, "World");
  const char* again = nullptr;
  cfg_get_text(config, "strings", "HELLO", again);
  EXPECT_EQ(again, value) << "the stored text itself, not a copy";

  EXPECT_EQ(cfg_set_text(config, "strings", "HELLO", "Again"), 1);
  EXPECT_EQ(dump(config), (std::vector<Setting>{{"Strings", "HELLO", "Again"}}));

  // Storing the stored value, or under the stored key, of the same entry.
  cfg_get_text(config, "Strings", "hello", value);
  // Passing the stored value, or next the stored key, as the new text must still work.
  EXPECT_EQ(cfg_set_text(config, "Strings", "hello", value), 1);
  const auto* keys = static_cast<const StringMap*>(config.entries[0].data);
  EXPECT_EQ(cfg_set_text(config, "Strings", keys->entries[0].key, "Third"), 1);
  EXPECT_EQ(dump(config), (std::vector<Setting>{{"Strings", "hello", "Third"}}));

  // A miss returns 0 and leaves the output untouched. Null arguments return 0 without creating a
  // section.
  value = "untouched";
  EXPECT_EQ(cfg_get_text(config, "Strings", "missing", value), 0);
  EXPECT_EQ(cfg_get_text(config, "Missing", "Hello", value), 0);
  EXPECT_STREQ(value, "untouched");

  EXPECT_EQ(cfg_set_text(config, nullptr, "k", "v"), 0);
  EXPECT_EQ(cfg_set_text(config, "s", nullptr, "v"), 0);
  EXPECT_EQ(cfg_set_text(config, "s", "k", nullptr), 0);
  EXPECT_EQ(cfg_get_text(config, nullptr, "k", value), 0);
  EXPECT_EQ(cfg_ensure_section(config, nullptr), 0);
  EXPECT_EQ(sections(config), std::vector<std::string>{"Strings"});

  // ensure_section adds an empty section once, regardless of case, in sorted place, with
  // CFG_SECTION_CAPACITY room for keys.
  EXPECT_EQ(cfg_ensure_section(config, "Empty"), 1);
  EXPECT_EQ(cfg_ensure_section(config, "EMPTY"), 1);
  EXPECT_EQ(sections(config), (std::vector<std::string>{"Empty", "Strings"}));
  EXPECT_EQ(static_cast<const StringMap*>(config.entries[0].data)->capacity, CFG_SECTION_CAPACITY);
}

// The text is read as decimal: leading white space and one sign are allowed, reading stops at the
// first non-digit, and there is no exponent. Values wrap at 32 bits: 4294967297 is 2^32 + 1 and
// reads as 1, and 2147483648 reads as INT_MIN. set_number writes the same text as std::to_string.
TEST_F(ConfigTest, NumbersAreDecimalText) {
  struct Case {
    const char* text;
    int number;
  };
  const Case cases[] = {
      {"  -12abc", -12},
      {"abc", 0},
      {"+7", 7},
      {"\t\n42", 42},
      {"-", 0},
      {"", 0},
      {"0012", 12},
      {"- 5", 0},
      {"2147483647", INT_MAX},
      {"-2147483648", INT_MIN},
      {"4294967297", 1},
      {"1e3", 1},
      {"2147483648", INT_MIN},
  };
  for (const auto& c : cases) {
    cfg_set_text(config, "N", "k", c.text);
    int number = 99;
    EXPECT_EQ(cfg_get_number(config, "N", "k", number), 1) << c.text;
    EXPECT_EQ(number, c.number) << '"' << c.text << '"';
  }
  int number = 99;
  // A missing key returns 0 and leaves the number at 99.
  EXPECT_EQ(cfg_get_number(config, "N", "missing", number), 0);
  EXPECT_EQ(number, 99);

  for (const int n : {-5, 0, 640, INT_MIN, INT_MAX}) {
    EXPECT_EQ(cfg_set_number(config, "N", "n", n), 1);
    const char* text = nullptr;
    cfg_get_text(config, "N", "n", text);
    EXPECT_EQ(std::string(text), std::to_string(n));
  }
}

// Elements split at commas and empty ones are dropped. Leading white space is removed but trailing
// white space is kept, so "a ,b" gives "a " and "b". An empty value still returns a list, with
// count 0. A missing key returns nullptr with count 0, and freeing a null list returns 0.
TEST_F(ConfigTest, ListsSplitAtCommas) {
  struct Case {
    const char* value;
    std::vector<std::string> elements;
  };
  const Case cases[] = {
      {"a, b,,c", {"a", "b", "c"}},        {"a ,b", {"a ", "b"}}, {"", {}}, {",,,", {}}, {" x", {"x"}},
      {",lead,trail,", {"lead", "trail"}}, {"one", {"one"}},
  };
  for (const auto& c : cases) {
    cfg_set_text(config, "L", "k", c.value);
    int count = -1;
    char** list = cfg_get_list(config, "L", "k", count);
    ASSERT_NE(list, nullptr) << c.value;
    ASSERT_EQ(count, static_cast<int>(c.elements.size())) << c.value;
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(list[i], c.elements[static_cast<std::size_t>(i)]) << c.value;
    EXPECT_EQ(cfg_free_list(list, count), 1);
  }
  int count = -1;
  EXPECT_EQ(cfg_get_list(config, "L", "missing", count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(cfg_free_list(nullptr, 0), 0);
}

// Files -------------------------------------------------------------------

class ConfigFileTest : public ConfigTest {
protected:
  // Writes the bytes into the prefix and reads them back through the Windows-style path. The 0
  // here reads a host file, while the archive test passes 1.
  int read(const std::string& name, const std::string& bytes) {
    machine.write(name, bytes);
    return cfg_read_file(config, TempPrefix::win_path(name).c_str(), 0);
  }
  TempPrefix machine;
};

// Reading merges into what the Config already holds: Kept survives, Title is replaced and Paths is
// added. A missing file or a null name returns 0 and changes nothing.
TEST_F(ConfigFileTest, ReadsAFileOverTheValuesItHeld) {
  cfg_set_text(config, "Setup", "Title", "Default");
  cfg_set_text(config, "Setup", "Kept", "yes");
  EXPECT_EQ(
      read("setup.ini", "; settings\r\n[Setup]\r\nTitle = Dusk Fen\r\n\r\n[Paths]\r\nDir=C:\\GAMES\r\n"), 1);
  EXPECT_EQ(dump(config),
            (std::vector<Setting>{
                {"Paths", "Dir", "C:\\GAMES"}, {"Setup", "Kept", "yes"}, {"Setup", "Title", "Dusk Fen"}}));

  EXPECT_EQ(cfg_read_file(config, "C:\\missing.ini", 0), 0);
  EXPECT_EQ(cfg_read_file(config, nullptr, 0), 0);
  EXPECT_EQ(dump(config).size(), 3u);
}

// The second file has no header, so its key goes into the section the first file ended in.
TEST_F(ConfigFileTest, TheSectionCarriesOverToTheNextFile) {
  EXPECT_EQ(read("first.ini", "[Carry]\na=1\n"), 1);
  EXPECT_EQ(read("second.ini", "b=2\n"), 1);
  EXPECT_EQ(dump(config), (std::vector<Setting>{{"Carry", "a", "1"}, {"Carry", "b", "2"}}));
}

// The first 255-character piece is "a=" and 253 x; the rest, "b=" and 43 y, is parsed as a line of
// its own.
TEST_F(ConfigFileTest, LongLinesArriveInPiecesOf255) {
  // 300 characters: "a=" and 253 x, then "b=" and 43 y.
  const std::string first = "a=" + std::string(253, 'x');
  const std::string second = "b=" + std::string(43, 'y');
  EXPECT_EQ(read("long.ini", "[L]\n" + first + second + "\n"), 1);
  EXPECT_EQ(dump(config),
            (std::vector<Setting>{{"L", "a", std::string(253, 'x')}, {"L", "b", std::string(43, 'y')}}));

  // A line far longer than the buffer, without a line feed at the end: the
  // pieces after the first hold no "=" and are ignored.
  EXPECT_EQ(read("huge.ini", "[H]\nbig=" + std::string(5000, 'v')), 1);
  // The first piece is "big=" and 251 v, 255 characters; the size of 3 also counts the two keys of
  // L.
  EXPECT_EQ(dump(config).front(), (Setting{"H", "big", std::string(251, 'v')}));
  EXPECT_EQ(dump(config).size(), 3u);
}

TEST_F(ConfigFileTest, ANulByteEndsTheLinePiece) {
  // The 22 bytes: the NUL after "ab" ends that piece, so "cd=ef" in the same line is lost; "z=1"
  // is kept and the lines holding only NULs add nothing.
  EXPECT_EQ(read("nul.ini", std::string("[N]\nk=ab\0cd=ef\nz=1\n\0\0\n", 22)), 1);
  EXPECT_EQ(dump(config), (std::vector<Setting>{{"N", "k", "ab"}, {"N", "z", "1"}}));
}

TEST_F(ConfigFileTest, WritesSectionsInOrderAndReadsThemBack) {
  cfg_set_text(config, "b", "Second", "2");
  cfg_set_text(config, "A", "first", "x y");
  cfg_set_text(config, "A", "Empty", "");
  cfg_ensure_section(config, "c");
  const std::string name = TempPrefix::win_path("out.ini");
  ASSERT_EQ(cfg_write_file(config, name.c_str(), 0), 1);
  // Sections and keys come out in case-insensitive order, each line ends in CR LF, a blank line
  // follows every section, and an empty section still gets its header.
  EXPECT_EQ(machine.read("out.ini"), "[A]\r\nEmpty=\r\nfirst=x y\r\n\r\n[b]\r\nSecond=2\r\n\r\n[c]\r\n\r\n");

  Config back{};
  ASSERT_EQ(cfg_init(back, 1), 1);
  EXPECT_EQ(cfg_read_file(back, name.c_str(), 0), 1);
  EXPECT_EQ(dump(back), dump(config));
  cfg_free(back);

  // A directory that does not exist, or a null name, returns 0.
  EXPECT_EQ(cfg_write_file(config, "C:\\no\\such\\dir\\out.ini", 0), 0);
  EXPECT_EQ(cfg_write_file(config, nullptr, 0), 0);
}

TEST_F(ConfigFileTest, AWriteThatFailsIsReported) {
  // /dev/full opens, but every write to it fails with "no space left".
  os::File* full = os::file_open("Z:\\dev\\full", "wt");
  ASSERT_NE(full, nullptr);
  os::file_close(full);
  // Two hundred keys give the write to the full device text to fail on; the failure must come back
  // as 0.
  for (int i = 0; i < 200; ++i)
    cfg_set_number(config, "Fill", ("key" + std::to_string(i)).c_str(), i);
  EXPECT_EQ(cfg_write_file(config, "Z:\\dev\\full", 0), 0);
}

// A database with one stored member in its root directory, written as the
// packing tool lays it out.
void write_archive(const std::string& win_name, const std::string& member, const std::string& text) {
  StringMap dirs{};
  ASSERT_EQ(smap_init(dirs, 1, 0, nullptr), 0);
  ASSERT_EQ(smap_insert(dirs, ".", nullptr), 0);
  StringMap members{};
  ASSERT_EQ(smap_init(members, 1, 16, nullptr), 0);
  // The directory image is a 16-byte header plus "." and its terminator. The member image is a
  // 16-byte header, the name with its terminator and one 16-byte record. For "SETUP.INI": 18 + (16
  // + 10 + 16) = 60, and the tell check below confirms it.
  const std::uint32_t data_offset = (16 + 2) + (16 + 1 + static_cast<std::uint32_t>(member.size()) + 16);
  const auto size = static_cast<std::uint32_t>(text.size());
  unsigned char record[16];
  const std::uint32_t words[4] = {0x20, data_offset, size, size};
  for (int i = 0; i < 16; ++i)
    record[i] = static_cast<unsigned char>(words[i / 4] >> (24 - 8 * (i % 4)));
  ASSERT_EQ(smap_insert(members, member.c_str(), record), 0);
  os::File* out = os::file_open(win_name, "wb");
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(smap_save(*out, dirs, 0), 0);
  EXPECT_EQ(smap_save(*out, members, 0), 0);
  EXPECT_EQ(os::file_tell(*out), static_cast<long>(data_offset));
  EXPECT_EQ(os::file_write(text.data(), 1, text.size(), *out), text.size());
  EXPECT_EQ(os::file_close(out), 0);
  smap_free(dirs);
  smap_free(members);
}

TEST_F(ConfigFileTest, ReadsAMemberAndWritesUnderThePatchesPath) {
  write_archive(TempPrefix::win_path("install.dat"), "SETUP.INI", "[Setup]\r\nTitle=Dusk Fen\r\nCD=1\r\n");
  const int database = arc_open(TempPrefix::win_path("install.dat").c_str(), nullptr, nullptr);
  ASSERT_GE(database, 0);
  // With the database open, mode 1 reads the member; "setup.ini" finds SETUP.INI regardless of
  // case, and an absent member returns 0.
  EXPECT_EQ(cfg_read_file(config, "setup.ini", 1), 1);
  EXPECT_EQ(cfg_read_file(config, "absent.ini", 1), 0);
  EXPECT_EQ(dump(config), (std::vector<Setting>{{"Setup", "CD", "1"}, {"Setup", "Title", "Dusk Fen"}}));
  EXPECT_EQ(cfg_write_file(config, "out.ini", 1), 0) << "members are read-only";
  arc_close(database);

  const int patches = arc_open(nullptr, nullptr, "C:\\");
  ASSERT_GE(patches, 0);
  arc_select(patches);
  EXPECT_EQ(cfg_write_file(config, "out.ini", 1), 1);
  arc_close(patches);
  EXPECT_EQ(machine.read("out.ini"), "[Setup]\r\nCD=1\r\nTitle=Dusk Fen\r\n\r\n");
}

TEST(ConfigMemory, EveryTrackedByteIsReturned) {
  TempPrefix machine;
  // The tracking functions are installed before the Config allocates anything, so every block it
  // takes is counted.
  smap_set_allocator(track_map_allocate, track_map_reallocate, track_map_free);
  const int before = track_get_total();
  Config config{};
  ASSERT_EQ(cfg_init(config, 24), 1);
  std::string text = "k0=v\n[Many]\n";
  for (int i = 0; i < 40; ++i)
    text += "key" + std::to_string(i) + " = value " + std::to_string(i) + ", more\n";
  text += "[Other]\nlist=a,b,c\nkey0=replaced\nkey0=again\n";
  machine.write("tracked.ini", text);
  ASSERT_EQ(cfg_read_file(config, TempPrefix::win_path("tracked.ini").c_str(), 0), 1);
  EXPECT_GT(track_get_total(), before);
  int count = 0;
  char** list = cfg_get_list(config, "Other", "list", count);
  EXPECT_EQ(count, 3);
  cfg_free_list(list, count);
  // Replaced values, the list and the number setter all allocate and free; after cfg_free the
  // total must be back where it started.
  cfg_set_number(config, "Many", "key3", 3);
  EXPECT_EQ(cfg_free(config), 1);
  EXPECT_EQ(track_get_total(), before);
  smap_set_allocator(nullptr, nullptr, nullptr);
}

} // namespace
