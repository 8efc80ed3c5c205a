// Wine's registry text format: parsing, byte-exact rewriting, value lines
// as Wine writes them, escapes and the text encoding.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/registry_file.h"
#include "os/registry_string.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes utf16z(std::u16string_view units) {
  Bytes bytes;
  for (char16_t u : units) {
    bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(u >> 8));
  }
  bytes.push_back(0);
  bytes.push_back(0);
  return bytes;
}

// A system.reg as Wine writes it, with a key that has no stamp, #class and
// #link lines, every value form and a hex value continued on a second line.
constexpr std::string_view WINE_FILE =
    "WINE REGISTRY Version 2\n"
    ";; All keys relative to \\\\Machine\n"
    "\n"
    "#arch=win64\n"
    "\n"
    "[Software\\\\Classes\\\\.txt] 1796990000\n"
    "#time=1dd89663764b800\n"
    "@=\"txtfile\"\n"
    "\"Content Type\"=\"text/plain\"\n"
    "\n"
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion] 1796990000\n"
    "#time=1dd89663764b800\n"
    "\"ProgramFilesDir\"=\"C:\\\\Program Files\"\n"
    "\"Quoted\"=\"say \\\"hi\\\"\\ttab\\nline\"\n"
    "\"Unicode\"=\"Caf\\xe9 \\x20ac9\"\n"
    "\"Path\"=str(2):\"%SystemRoot%\\\\system32\"\n"
    "\"Multi\"=str(7):\"one\\0two\\0\"\n"
    "\"Count\"=dword:0000000a\n"
    "\"Blob\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,15,\\\n"
    "  16,17,18,19,1a\n"
    "\"Wide\"=hex(2):25,00,54,00,00,00\n"
    "\n"
    "[Software\\\\Wine\\\\Drives]\n"
    "\"d:\"=\"cdrom\"\n"
    "\n"
    "[System\\\\CurrentControlSet\\\\Control\\\\Class\\\\{4d36e968-e325-11ce-bfc1-08002be10318}] 1796990000\n"
    "#time=1dd89663764b800\n"
    "#class=\"Display\"\n"
    "\"Class\"=\"Display\"\n"
    "\n"
    "[Software\\\\Wine\\\\Links] 1796990000\n"
    "#link\n"
    "\"SymbolicLinkValue\"=hex(6):5c,00,52,00\n";

TEST(RegistryFile, KeepsEveryByteAndDecodesEveryValueForm) {
  os::RegFile file;
  std::string error;
  ASSERT_TRUE(os::regfile_parse(WINE_FILE, file, error)) << error;
  // The round trip must be exact: the header, blank lines, the #time, #class and #link lines and
  // the hex value split over two lines all come back unchanged, byte for byte.
  EXPECT_EQ(os::regfile_serialize(file), WINE_FILE);

  std::vector<std::string> paths;
  for (const os::RegBlock& block : file.blocks)
    paths.push_back(block.path);
  // Paths come out unescaped, with each doubled backslash in the file turned into one. The stamp
  // after the closing bracket is not part of the path, and the Drives key, which has no stamp,
  // parses like the rest.
  EXPECT_EQ(paths, (std::vector<std::string>{
                       "Software\\Classes\\.txt", "Software\\Microsoft\\Windows\\CurrentVersion",
                       "Software\\Wine\\Drives",
                       "System\\CurrentControlSet\\Control\\Class\\{4d36e968-e325-11ce-bfc1-"
                       "08002be10318}",
                       "Software\\Wine\\Links"}));

  // The bytes 0x00 to 0x1a are 27 in all: 22 sit on the first hex line and 5 on the continuation
  // line.
  Bytes blob;
  for (std::uint8_t b = 0; b <= 0x1a; ++b)
    blob.push_back(b);
  // These are in file order. str(2) reads as EXPAND_SZ and str(7) as MULTI_SZ. dword:0000000a is
  // stored little-endian as 0a,00,00,00. Escapes are decoded: \x20ac9 takes four hex digits and
  // leaves the 9 as text, while \xe9 stops after two digits because a space follows. hex(2) keeps
  // its bytes as written, with no terminator added. hex(6) keeps the type number 6, which has no
  // named constant here.
  const std::vector<os::RegValue> expected = {
      {"", os::REG_TYPE_SZ, utf16z(u"txtfile")},
      {"Content Type", os::REG_TYPE_SZ, utf16z(u"text/plain")},
      {"ProgramFilesDir", os::REG_TYPE_SZ, utf16z(u"C:\\Program Files")},
      {"Quoted", os::REG_TYPE_SZ, utf16z(u"say \"hi\"\ttab\nline")},
      {"Unicode", os::REG_TYPE_SZ, utf16z(u"Caf\u00e9 \u20ac9")},
      {"Path", os::REG_TYPE_EXPAND_SZ, utf16z(u"%SystemRoot%\\system32")},
      {"Multi", os::REG_TYPE_MULTI_SZ, utf16z(std::u16string_view(u"one\0two\0", 8))},
      {"Count", os::REG_TYPE_DWORD, {0x0a, 0, 0, 0}},
      {"Blob", os::REG_TYPE_BINARY, blob},
      {"Wide", os::REG_TYPE_EXPAND_SZ, {0x25, 0, 0x54, 0, 0, 0}},
      {"d:", os::REG_TYPE_SZ, utf16z(u"cdrom")},
      {"Class", os::REG_TYPE_SZ, utf16z(u"Display")},
      {"SymbolicLinkValue", 6, {0x5c, 0, 0x52, 0}},
  };
  // Only value lines are collected; comment, option and key lines are skipped.
  std::vector<os::RegValue> values;
  for (const os::RegBlock& block : file.blocks)
    for (const os::RegLine& line : block.lines)
      if (line.kind == os::RegLineKind::value) {
        values.push_back(line.value);
        // Every line Wine wrote comes out of our formatter the same, except
        // hex(2), which Wine itself writes as str(2) when it is terminated.
        if (line.value.name != "Wide") {
          // The formatted text must equal the raw text of the line, including its line feed and
          // any continuation line. So the formatter has to break long hex data exactly where Wine
          // does.
          EXPECT_EQ(os::regfile_format_value(line.value), os::regfile_raw(file, line));
        }
      }
  // Comparing the whole vector catches a value that is missing, extra or out of order, not just
  // one that is wrong.
  EXPECT_EQ(values, expected);
}

// Each table row holds a damaged file and the start its error message must have.
struct BadFile {
  std::string_view text;
  // Only the prefix is compared, so the message may carry more detail after it.
  std::string_view error_start;
};

class DamagedFile : public testing::TestWithParam<BadFile> {};

TEST_P(DamagedFile, IsRefusedWithTheLine) {
  os::RegFile file;
  std::string error;
  EXPECT_FALSE(os::regfile_parse(GetParam().text, file, error));
  EXPECT_TRUE(error.starts_with(GetParam().error_start)) << error;
}

// An empty file and a wrong version both fail on the header line. A dword with ten hex digits is
// refused as malformed.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedFile,
    testing::Values(
        BadFile{"", "line 1:"}, BadFile{"WINE REGISTRY Version 1\n", "line 1:"},
        BadFile{"garbage\n", "line 1:"},
        BadFile{"WINE REGISTRY Version 2\n\"a\"=\"b\"\n", "line 2: value outside a key"},
        BadFile{"WINE REGISTRY Version 2\n[Software\\\\X\n", "line 2: unterminated key path"},
        BadFile{"WINE REGISTRY Version 2\n\n[A] 1\n\"Pa", "line 4: unterminated value name"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\n\"Path\"=\"C:\\\\Ga", "line 3: unterminated string"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\n\"n\"=dword:1234567890\n", "line 3: malformed dword"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\n\"n\"=hex:01,zz\n", "line 3: malformed hex"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\n\"n\"=hex:01,\\\n  0g\n", "line 3: malformed hex"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\n\"n\"=float:1.0\n", "line 3: unknown value type"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\n\"n\" \"x\"\n", "line 3: '=' missing"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\n\"n\"=\"x\" junk\n", "line 3: text after"},
        BadFile{"WINE REGISTRY Version 2\n[A] 1\nrandom words\n", "line 3: unrecognised line"}));

TEST(RegistryFile, ToleratesWhatWineToleratesAndKeepsIt) {
  // No final line feed, unknown options, comments, indented lines, keys
  // with odd separators.
  constexpr std::string_view text = "WINE REGISTRY Version 2\n"
                                    "#future=1\n"
                                    "[\\\\A\\\\\\\\B\\\\] 5 trailing\n"
                                    ";; a comment\n"
                                    "  \"x\" = dword:1\n"
                                    "#unknown option\n"
                                    "\"y\"=\"last\"";
  os::RegFile file;
  std::string error;
  ASSERT_TRUE(os::regfile_parse(text, file, error)) << error;
  // Even with no final line feed, the text is reproduced exactly.
  EXPECT_EQ(os::regfile_serialize(file), text);
  ASSERT_EQ(file.blocks.size(), 1u);
  // Leading, trailing and doubled separators collapse, so the path comes out as A\B. Text after
  // the stamp is ignored.
  EXPECT_EQ(file.blocks[0].path, "A\\B");
  ASSERT_EQ(file.blocks[0].lines.size(), 5u);
  // Indentation and spaces around '=' are accepted. The one-digit dword:1 becomes the bytes
  // 1,0,0,0.
  EXPECT_EQ(file.blocks[0].lines[2].value, (os::RegValue{"x", os::REG_TYPE_DWORD, {1, 0, 0, 0}}));
  EXPECT_EQ(file.blocks[0].lines[4].value, (os::RegValue{"y", os::REG_TYPE_SZ, utf16z(u"last")}));
}

// Each row holds UTF-16 units and the spelling Wine writes for them.
struct EscapeCase {
  std::u16string_view units;
  std::string_view escaped;
};

class Escape : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escape, WritesWinesSpellingAndReadsItBack) {
  // The second argument names the extra characters to escape, here the closing quote.
  EXPECT_EQ(os::reg_escape(GetParam().units, "\""), GetParam().escaped);
  // A closing quote and trailing text are appended. This checks that unescaping stops at the first
  // unescaped quote and leaves pos just past it.
  std::string quoted = std::string(GetParam().escaped) + "\"rest";
  std::size_t pos = 0;
  std::u16string back;
  ASSERT_TRUE(os::reg_unescape(quoted, pos, '"', back));
  EXPECT_EQ(back, GetParam().units);
  EXPECT_EQ(quoted.substr(pos), "rest");
}

// When a digit follows a NUL, the NUL is written \000, so the reader cannot take the 1 as part of
// the octal; \x01 before z needs only \1. é takes four hex digits before a (a hex digit) but two
// before t. U+1F600 is written as its two surrogates, and 0x7f is left raw.
INSTANTIATE_TEST_SUITE_P(
    Table, Escape,
    testing::Values(EscapeCase{u"plain text", "plain text"}, EscapeCase{u"C:\\GAMES\\X", "C:\\\\GAMES\\\\X"},
                    EscapeCase{u"say \"hi\"", "say \\\"hi\\\""}, EscapeCase{u"a\tb\nc\rd", "a\\tb\\nc\\rd"},
                    EscapeCase{u"\a\b\v\f\x1b", "\\a\\b\\v\\f\\e"},
                    EscapeCase{std::u16string_view(u"a\0b", 3), "a\\0b"},
                    // Octal takes three digits when a digit follows.
                    EscapeCase{std::u16string_view(u"\0"
                                                   u"1\x01z",
                                                   4),
                               "\\0001\\1z"},
                    // \x takes four digits when a hex digit follows.
                    EscapeCase{u"\u00e9t\u00e9", "\\xe9t\\xe9"}, EscapeCase{u"\u00e9a", "\\x00e9a"},
                    EscapeCase{u"\u20ac"
                               u"1",
                               "\\x20ac1"},
                    EscapeCase{u"\U0001F600", "\\xd83d\\xde00"}, EscapeCase{u"\x7f", "\x7f"}));

// Raw bytes, not escapes, are read this way: a run that is valid UTF-8 gives its code points, and
// otherwise each byte maps through Windows-1252. There 0x80 is € and 0x9f is Ÿ, and 0x81, which
// the code page leaves undefined, maps to U+0081. Overlong and surrogate forms fail as UTF-8, so
// each of their bytes maps alone.
TEST(RegistryText, RawBytesInAFileAreUtf8ElseWindows1252) {
  struct Case {
    std::string_view raw;
    std::u16string_view units;
  };
  const Case cases[] = {
      {"Caf\xc3\xa9", u"Caf\u00e9"},
      {"\xe2\x82\xac 5", u"\u20ac 5"},
      {"\xf0\x9f\x98\x80", u"\U0001F600"},
      // Not UTF-8: the run is Windows-1252.
      {"Caf\xe9", u"Caf\u00e9"},
      {"\x80 \x9f", u"\u20ac \u0178"},
      {"\x81", u"\u0081"},
      // Overlong and surrogate encodings are not UTF-8.
      {"\xc0\xaf", u"\u00c0\u00af"},
      {"\xed\xa0\x80", u"\u00ed\u00a0\u20ac"},
  };
  for (const Case& c : cases) {
    // The appended quote ends the string, so pos must finish at the end of the text, just past
    // that quote.
    const std::string quoted = std::string(c.raw) + "\"";
    std::size_t pos = 0;
    std::u16string units;
    ASSERT_TRUE(os::reg_unescape(quoted, pos, '"', units)) << c.raw;
    EXPECT_EQ(units, c.units) << c.raw;
    EXPECT_EQ(pos, quoted.size());
  }
}

TEST(RegistryFile, ValueTextIsAnsiAndNamesStayUtf8) {
  // "Café €" in Windows-1252: the data is its UTF-16, read back the same.
  const os::RegValue value = os::regfile_string_value("Caf\xc3\xa9", "Caf\xe9 \x80");
  EXPECT_EQ(value.data, utf16z(u"Caf\u00e9 \u20ac"));
  EXPECT_EQ(os::regfile_value_text(value), "Caf\xe9 \x80");
  // Non-ASCII characters are written as escapes: é as \xe9 (a quote or a space follows, neither a
  // hex digit) and € as \x20ac.
  EXPECT_EQ(os::regfile_format_value(value), "\"Caf\\xe9\"=\"Caf\\xe9 \\x20ac\"\n");
  // A character outside the code page reads back as '?', one per character.
  EXPECT_EQ(os::regfile_value_text({"v", os::REG_TYPE_SZ, utf16z(u"a\u4e2d\U0001F600b")}), "a??b");

  // Two keys whose names differ only outside the code page stay two keys.
  const std::string text = "WINE REGISTRY Version 2\n\n[K\\\\\\x4e2d] 1\n\"v\"=\"1\"\n\n"
                           "[K\\\\\\x6587] 1\n\"v\"=\"2\"\n";
  os::RegFile file;
  std::string error;
  ASSERT_TRUE(os::regfile_parse(text, file, error)) << error;
  ASSERT_EQ(file.blocks.size(), 2u);
  EXPECT_EQ(file.blocks[0].path, "K\\\xe4\xb8\xad");
  EXPECT_EQ(file.blocks[1].path, "K\\\xe6\x96\x87");
  // starts_with is used because a #time line follows the key line.
  EXPECT_TRUE(os::regfile_format_key(file.blocks[1].path, 1).starts_with("[K\\\\\\x6587] 1\n"));
}

TEST(RegistryFile, FormatsNewValuesAndKeysAsWineDoes) {
  // An empty name is written as @, and the backslash in the text is doubled.
  EXPECT_EQ(os::regfile_format_value(os::regfile_string_value("", "C:\\X")), "@=\"C:\\\\X\"\n");
  // The quote inside the name is escaped, and EXPAND_SZ is written as str(2).
  EXPECT_EQ(os::regfile_format_value(os::regfile_string_value("Na\"me", "v", os::REG_TYPE_EXPAND_SZ)),
            "\"Na\\\"me\"=str(2):\"v\"\n");
  // The little-endian bytes 78,56,34,12 are written as eight hex digits, 12345678.
  EXPECT_EQ(os::regfile_format_value({"n", os::REG_TYPE_DWORD, {0x78, 0x56, 0x34, 0x12}}),
            "\"n\"=dword:12345678\n");
  // A string value without its terminating NUL can only be written as hex.
  EXPECT_EQ(os::regfile_format_value({"s", os::REG_TYPE_SZ, {0x41, 0x00}}), "\"s\"=hex(1):41,00\n");
  EXPECT_EQ(os::regfile_format_value({"e", os::REG_TYPE_BINARY, {}}), "\"e\"=hex:\n");
  // The type number in hex(...) is written in hex: 0x20 becomes hex(20).
  EXPECT_EQ(os::regfile_format_value({"big", 0x20, {0xff}}), "\"big\"=hex(20):ff\n");

  // FILETIME counts 100 ns from 1601.
  constexpr std::int64_t seconds = 1796990400;
  // 11644473600 is the number of seconds from 1601 to 1970. Multiplying by 10^7 turns seconds into
  // 100 ns ticks.
  const std::uint64_t filetime = (static_cast<std::uint64_t>(seconds) + 11644473600u) * 10000000u;
  char time_hex[32];
  std::snprintf(time_hex, sizeof time_hex, "%llx", static_cast<unsigned long long>(filetime));
  // Brackets in the path are escaped along with backslashes. The stamp is written in decimal and
  // #time in lowercase hex, with no leading zeros (as %llx gives).
  EXPECT_EQ(os::regfile_format_key("Software\\A[1]", seconds),
            "[Software\\\\A\\[1\\]] 1796990400\n#time=" + std::string(time_hex) + "\n");

  // Long hex data: the first line breaks where Wine's does, and the whole
  // value parses back.
  os::RegValue big{"Blob", os::REG_TYPE_BINARY, Bytes(100, 0xab)};
  std::string lines = os::regfile_format_value(big);
  // The first line holds the 11-character prefix, then 22 bytes at 3 characters each ("ab,"), then
  // the continuation backslash. That puts the line feed at index 78.
  EXPECT_EQ(lines.find('\n'), std::string("\"Blob\"=hex:").size() + 22 * 3 + 1);
  os::RegFile file;
  std::string error;
  ASSERT_TRUE(os::regfile_parse("WINE REGISTRY Version 2\n[K]\n" + lines, file, error)) << error;
  // The 100 bytes, spread over several continued lines, parse back equal; index 1 is the line
  // after the key line.
  EXPECT_EQ(file.blocks.at(0).lines.at(1).value, big);
}

} // namespace
