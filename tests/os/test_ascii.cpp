// ASCII case: only A-Z and a-z change, whatever the C locale says, and
// comparisons order as the lower-case texts do.

#include <gtest/gtest.h>

#include <clocale>
#include <string_view>

#include "os/ascii.h"

namespace {

TEST(Ascii, OnlyTheTwentySixLettersChangeCase) {
  // A locale in which 0xC9 and 0xE9 are a case pair, when the host has one.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::setlocale(LC_CTYPE, "en_US.ISO-8859-1");
  for (int code = 0; code < 256; ++code) {
    const char c = static_cast<char>(code);
    const bool upper = code >= 'A' && code <= 'Z';
    const bool lower = code >= 'a' && code <= 'z';
    EXPECT_EQ(os::ascii_lower(c), upper ? static_cast<char>(code + 32) : c) << code;
    EXPECT_EQ(os::ascii_upper(c), lower ? static_cast<char>(code - 32) : c) << code;
    EXPECT_EQ(os::ascii_is_letter(c), upper || lower) << code;
  }
  std::setlocale(LC_CTYPE, "C");
}

TEST(Ascii, ComparisonIgnoresCaseAndOrdersAsLowerCase) {
  struct Case {
    std::string_view a;
    std::string_view b;
    int sign;
  };
  constexpr Case cases[] = {
      {"Setup.INI", "setup.ini", 0},
      {"", "", 0},
      {"abc", "ABD", -1},
      {"ABD", "abc", 1},
      {"ab", "AB_", -1},          // a prefix sorts first
      {"A_", "ab", -1},           // '_' (0x5F) sorts before 'b', not after 'B'
      {"Caf\xC9", "caf\xE9", -1}, // bytes above 0x7F compare as they are
      {"x\x80", "x\x7F", 1},      // and unsigned
  };
  for (const Case& c : cases) {
    const int result = os::ascii_compare_ignoring_case(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " / " << c.b;
    EXPECT_EQ(os::ascii_equal_ignoring_case(c.a, c.b), c.sign == 0) << c.a << " / " << c.b;
  }
  static_assert(os::ascii_equal_ignoring_case("KRT95MUTEX", "krt95mutex"));
}

} // namespace
