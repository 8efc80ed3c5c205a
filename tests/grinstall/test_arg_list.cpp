// The installer's argument list: split at white space with no quoting, the
// program path first.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grinstall/arg_list.h"

namespace {

constexpr const char* PROGRAM = "D:\\grinstall.exe";

TEST(ArgList, SplitsAtWhiteSpaceWithoutQuoting) {
  struct Case {
    const char* command_line;
    std::vector<std::string> words;
  };
  const Case cases[] = {
      {"", {}},
      {"   \t ", {}},
      {"  a   b", {"a", "b"}},
      {"-silent -type=huge", {"-silent", "-type=huge"}},
      {"\"C:\\My Games\"", {"\"C:\\My", "Games\""}},
      {"a\tb\nc\vd\fe\rf", {"a", "b", "c", "d", "e", "f"}},
      {"trailing  ", {"trailing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command_line);
    // The command line is a C string; what follows a NUL is not read.
    const std::string with_tail = std::string(c.command_line) + std::string("\0 -silent", 9);
    std::vector<std::string> expected{PROGRAM};
    expected.insert(expected.end(), c.words.begin(), c.words.end());
    EXPECT_EQ(arg_list_build(PROGRAM, c.command_line), expected);
    EXPECT_EQ(arg_list_build(PROGRAM, with_tail), expected);
  }
}

TEST(ArgList, CommandLineJoinsTheArgumentsAfterTheProgram) {
  const char* const argv[] = {"/disc/grinstall.exe", "-silent", "-dir=\\My Games", "", "x"};
  EXPECT_EQ(command_line_from_argv(5, argv), "-silent -dir=\\My Games  x");
  EXPECT_EQ(command_line_from_argv(1, argv), "");
  // The round trip is what the program sees: the blank inside an argument
  // separates words again.
  EXPECT_EQ(arg_list_build(PROGRAM, command_line_from_argv(5, argv)),
            (std::vector<std::string>{PROGRAM, "-silent", "-dir=\\My", "Games", "x"}));
}

} // namespace
