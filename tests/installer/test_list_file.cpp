// Lines of an install type's list file.

#include <gtest/gtest.h>

#include <string>

#include "installer/list_file.h"

namespace {

// One file line with the source and target expected from it.
struct FileCase {
  const char* line;
  const char* source;
  const char* target;
};

class FileLines : public testing::TestWithParam<FileCase> {};

TEST_P(FileLines, SplitIntoSourceAndTarget) {
  const ListLine line = parse_list_line(GetParam().line);
  ASSERT_EQ(line.kind, ListLineKind::file);
  EXPECT_EQ(line.source, GetParam().source);
  EXPECT_EQ(line.target, GetParam().target);
}

// Blanks and tabs before the source and trailing blanks are dropped, a quoted target may follow
// the quoted source with no blank between, and an empty "f=" gives an empty source and target.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileLines,
    testing::Values(FileCase{"f=readme.txt", "readme.txt", "readme.txt"},
                    FileCase{"f=\"my file.dat\" copy.dat", "my file.dat", "copy.dat"},
                    FileCase{"f=a.dat DATA\\a.dat", "a.dat", "DATA\\a.dat"},
                    FileCase{"f=  \t a.dat \t DATA\\a.dat", "a.dat", "DATA\\a.dat"},
                    // The unquoted target is the rest of the line, blanks inside included.
                    FileCase{"f=a.dat My Data\\a b.dat", "a.dat", "My Data\\a b.dat"},
                    FileCase{"f=a.dat \"quoted target\"", "a.dat", "quoted target"},
                    FileCase{"f=\"a b\"\"c d\"", "a b", "c d"},
                    // Without a target the source keeps its name, quoted or not.
                    FileCase{"f=\"my file.dat\"", "my file.dat", "my file.dat"},
                    FileCase{"f=a.dat   ", "a.dat", "a.dat"}, FileCase{"f=a.dat b.dat  ", "a.dat", "b.dat"},
                    FileCase{"f=", "", ""}));

// An unclosed quote gives its own kind, with the text after that quote up to the end of the line,
// whether the quote opens the source or the target; a lone quote gives an empty text.
TEST(ListLines, UnclosedQuoteReportsTheTextAfterIt) {
  const struct {
    const char* line;
    const char* after_quote;
  } cases[] = {
      {"f=\"my file.dat copy.dat", "my file.dat copy.dat"},
      {"f=a.dat \"copy.dat", "copy.dat"},
      {"f=\"", ""},
  };
  for (const auto& c : cases) {
    const ListLine line = parse_list_line(c.line);
    EXPECT_EQ(line.kind, ListLineKind::unclosed_quote) << c.line;
    EXPECT_EQ(line.unclosed, c.after_quote) << c.line;
  }
}

// Prefixes are lower case and must start the line; a size is read like atoi, after blanks, with a
// sign and up to the first non-digit, and gives 0 when no digit follows.
TEST(ListLines, OnlyExactPrefixesCount) {
  const struct {
    const char* line;
    ListLineKind kind;
    int size;
  } cases[] = {
      {"s=10000000", ListLineKind::size, 10000000},
      {"s=  -12abc", ListLineKind::size, -12},
      {"s=+7", ListLineKind::size, 7},
      {"s=abc", ListLineKind::size, 0},
      {"S=5", ListLineKind::other, 0},
      {" s=5", ListLineKind::other, 0},
      {"d=DATA", ListLineKind::directory, 0},
      {"D=DATA", ListLineKind::other, 0},
      {"F=a.dat", ListLineKind::other, 0},
      {"; a remark", ListLineKind::other, 0},
      {"", ListLineKind::other, 0},
      {"s", ListLineKind::other, 0},
  };
  for (const auto& c : cases) {
    const ListLine line = parse_list_line(c.line);
    EXPECT_EQ(line.kind, c.kind) << c.line;
    EXPECT_EQ(line.size, c.size) << c.line;
  }
  // A directory line's path is the rest of the line after "d=".
  EXPECT_EQ(parse_list_line("d=data\\sound").path, "data\\sound");
}

TEST(ListLines, SizesBeyondThirtyTwoBitsWrap) {
  // Values are taken modulo 2^32 as a signed 32-bit number: 2147483648 becomes the lowest int and
  // 4294967297, which is 2^32 + 1, becomes 1.
  EXPECT_EQ(parse_decimal("2147483647"), 2147483647);
  EXPECT_EQ(parse_decimal("2147483648"), -2147483647 - 1);
  EXPECT_EQ(parse_decimal("4294967297"), 1);
  EXPECT_EQ(parse_decimal("10000000000000000000000"), -1304428544); // 10^22 mod 2^32
}

} // namespace
