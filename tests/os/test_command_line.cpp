// Command lines split and quoted as the Microsoft C runtime does.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "os/process.h"

namespace {

using Args = std::vector<std::string>;

struct SplitCase {
  const char* line;
  Args args;
};

class Split : public testing::TestWithParam<SplitCase> {};

TEST_P(Split, GivesTheRuntimesArguments) {
  EXPECT_EQ(os::command_line_split(GetParam().line), GetParam().args) << "command line: " << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Split,
    testing::Values(
        // Plain words; runs of blanks and tabs are one separator, other white
        // space is part of a word.
        SplitCase{"", {}}, SplitCase{"prog", {"prog"}}, SplitCase{"prog a b", {"prog", "a", "b"}},
        SplitCase{"prog \t a  \tb \t", {"prog", "a", "b"}}, SplitCase{"prog a\nb", {"prog", "a\nb"}},
        // Quotes group and are removed; quoted parts join the word around them.
        SplitCase{"prog \"a b\" c", {"prog", "a b", "c"}}, SplitCase{"prog a\"b c\"d", {"prog", "ab cd"}},
        SplitCase{"prog \"\" x", {"prog", "", "x"}}, SplitCase{"prog \"\"", {"prog", ""}},
        // Backslashes: literal unless before a quote.
        SplitCase{"prog C:\\GAMES\\X\\ y", {"prog", "C:\\GAMES\\X\\", "y"}},
        SplitCase{"prog a\\\\b", {"prog", "a\\\\b"}}, SplitCase{"prog a\\\"b", {"prog", "a\"b"}},
        SplitCase{"prog a\\\\\"b c\"", {"prog", "a\\b c"}}, SplitCase{"prog a\\\\\\\"b", {"prog", "a\\\"b"}},
        SplitCase{"prog \"C:\\My Games\\\\\" next", {"prog", "C:\\My Games\\", "next"}},
        // A doubled quote inside quotes is a literal quote and ends the
        // quoted part (the classic runtime), outside quotes it is empty.
        SplitCase{"prog \"a\"\"b c\"", {"prog", "a\"b", "c"}}, SplitCase{"prog a\"\"b", {"prog", "ab"}},
        // An unbalanced quote runs to the end of the line.
        SplitCase{"prog \"a b  c", {"prog", "a b  c"}}, SplitCase{"prog x\"", {"prog", "x"}},
        // The program name: a quoted one runs to the next quote, backslashes
        // and all, and the next argument may follow at once.
        SplitCase{"\"C:\\Program Files\\x.exe\" -a", {"C:\\Program Files\\x.exe", "-a"}},
        SplitCase{"\"C:\\dir\\\"x y", {"C:\\dir\\", "x", "y"}}, SplitCase{"\"a b\"c", {"a b", "c"}},
        SplitCase{"\"unterminated name", {"unterminated name"}}, SplitCase{"a\\\"b c", {"a\\\"b", "c"}},
        // A leading blank leaves the program name empty.
        SplitCase{"  a", {"", "a"}}));

struct QuoteCase {
  const char* argument;
  const char* quoted;
};

class Quote : public testing::TestWithParam<QuoteCase> {};

TEST_P(Quote, QuotesOnlyWhatNeedsItAndSplitsBack) {
  const std::string argument = GetParam().argument;
  const std::string quoted = os::command_line_quote(argument);
  EXPECT_EQ(quoted, GetParam().quoted);
  EXPECT_EQ(os::command_line_split("prog " + quoted + " next"), (Args{"prog", argument, "next"}));
}

INSTANTIATE_TEST_SUITE_P(Table, Quote,
                         testing::Values(QuoteCase{"plain", "plain"}, QuoteCase{"C:\\GAMES\\", "C:\\GAMES\\"},
                                         QuoteCase{"", "\"\""}, QuoteCase{"a b", "\"a b\""},
                                         QuoteCase{"tab\there", "\"tab\there\""},
                                         QuoteCase{"C:\\My Games\\", "\"C:\\My Games\\\\\""},
                                         QuoteCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                                         QuoteCase{"a\\\"b", "\"a\\\\\\\"b\""},
                                         QuoteCase{"\"\"", "\"\\\"\\\"\""},
                                         QuoteCase{"x\\\\ y", "\"x\\\\ y\""}));

TEST(QuoteRoundTrip, ManyArgumentsSurviveTogether) {
  const Args args{"prog", "", "a b", "\\\\", "\"", "end\\", " lead", "mid\"dle", "\\\"", "\t"};
  std::string line = args[0];
  for (std::size_t i = 1; i < args.size(); ++i) {
    line += ' ';
    line += os::command_line_quote(args[i]);
  }
  EXPECT_EQ(os::command_line_split(line), args) << line;
}

} // namespace
