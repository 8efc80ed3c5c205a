// Formats from the settings file, checked against the arguments they get.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "installer/text_format.h"
#include "os/ascii.h"

namespace {

TEST(FormatMatches, ConversionsAgainstArgumentKinds) {
  const struct {
    const char* format;
    const char* kinds;
    bool matches;
  } cases[] = {
      {"Typical (%.1f MB)", "f", true},
      {"%f%%", "f", true},
      {"%-8.3lf", "f", true},
      {"%e and %G", "ff", true},
      {"plain", "", true},
      {"100%% sure", "", true},
      {"plain", "f", false},        // no conversion for the size
      {"%.1f or %.2f", "f", false}, // two conversions
      {"%s MB", "f", false},        // a text where a number goes
      {"%.1f%n", "f", false},       // %n writes
      {"%*f", "f", false},          // '*' takes another argument
      {"%Lf", "f", false},          // long double
      {"%.1f %", "f", false},       // cut off at the end
      {"%p", "f", false},
      {"Error %d: %s", "is", true},
      {"Error %s: %d", "is", false},
      {"%c:  %lu MB free", "il", true},
      {"%c:  %u MB free", "il", false},
      {"%ld", "i", false},
      {"%lc", "i", false},
      {"%hhx", "i", true},
      {"%999.999f", "f", true},
      {"%.1000f", "f", false},      // the C library would allocate by it
      {"%1888888888e", "f", false}, // the same for the width
  };
  for (const auto& c : cases) {
    EXPECT_EQ(format_matches(c.format, c.kinds), c.matches) << c.format << " with " << c.kinds;
  }
}

TEST(FormatChecked, FormatsWhenMatchingAndCopiesOtherwise) {
  std::array<char, 80> out{};
  EXPECT_EQ(format_checked(out, "f", "Medium: %.1f MB", 11.3), 15);
  EXPECT_STREQ(out.data(), "Medium: 11.3 MB");
  const char* mismatched = "Size %s"; // as read from a settings file
  EXPECT_EQ(format_checked(out, "f", mismatched, 11.3), 7);
  EXPECT_STREQ(out.data(), "Size %s");
}

TEST(FormatChecked, NeverWritesPastTheBuffer) {
  std::array<char, 8> out{};
  out.fill('x');
  EXPECT_EQ(format_checked(std::span(out).first(5), "f", "%.1f MB long", 123.4), 4);
  EXPECT_STREQ(out.data(), "123.");
  EXPECT_EQ(out[5], 'x');
  EXPECT_EQ(format_checked(std::span(out).first(5), "f", "no conversion here"), 4);
  EXPECT_STREQ(out.data(), "no c");
  EXPECT_EQ(format_checked(std::span<char>(), "f", "%f", 1.0), 0);
}

TEST(TextHelpers, BoundedCopyAndCaseFreeEquality) {
  std::array<char, 4> out{};
  EXPECT_EQ(copy_bounded(out, "abcdef"), 3u);
  EXPECT_STREQ(out.data(), "abc");
  EXPECT_TRUE(os::ascii_equal_ignoring_case("%DestDir%", "%destdir%"));
  EXPECT_FALSE(os::ascii_equal_ignoring_case("%destdir%\\sub", "%destdir%"));
}

} // namespace
