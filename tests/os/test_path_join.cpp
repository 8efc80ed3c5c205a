// Joining two parts of a Windows path puts exactly one backslash between
// them.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "os/path_join.h"

namespace {

TEST(PathJoin, ExactlyOneBackslashBetweenTheParts) {
  struct Case {
    std::string_view dir;
    std::string_view name;
    std::string_view joined;
  };
  // Each case lists the directory, the name and the expected result. Backslashes ending the
  // directory and backslashes starting the name collapse into one, so "\\X\\Y" after "C:\\GAMES\\"
  // gives "C:\\GAMES\\X\\Y". A slash that already ends the directory counts as the separator.
  // Empty parts still get one backslash.
  constexpr Case cases[] = {
      {"C:\\GAMES", "X", "C:\\GAMES\\X"},
      {"C:\\GAMES\\", "X", "C:\\GAMES\\X"},
      {"C:\\GAMES", "\\X", "C:\\GAMES\\X"},
      {"C:\\GAMES\\", "\\\\X\\Y", "C:\\GAMES\\X\\Y"},
      {"C:", "GAMES", "C:\\GAMES"},
      {"C:\\", "uninst.log", "C:\\uninst.log"},
      {"C:/GAMES/", "X", "C:/GAMES/X"},
      {"C:\\GAMES", "", "C:\\GAMES\\"},
      {"", "X", "\\X"},
      {"", "", "\\"},
  };
  for (const Case& c : cases) {
    // The streamed parts name the failing case in the test output.
    EXPECT_EQ(os::path_join(c.dir, c.name), std::string(c.joined)) << c.dir << " + " << c.name;
  }
}

} // namespace
