// Reading the unattended options out of the installer's argument list.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "grinstall/unattended_options.h"

namespace {

// Each case gives the words after the program and what the parse must yield. For {"-dir=\\My",
// "Games\\Fen", "-silent"}, the case expects the directory to take the rest of the words joined by
// blanks ("\\My Games\\Fen -silent"), so no word goes to the installer.
TEST(UnattendedOptions, Table) {
  struct Case {
    std::vector<std::string> words; // after the program
    bool silent;
    bool help;
    std::string type_key;
    std::optional<std::string> dir;
    // Counts only the words after the program; the check below adds one for the program path.
    std::size_t installer_words; // how many of the words go to the installer
  };
  const Case cases[] = {
      {{}, false, false, "", std::nullopt, 0},
      {{"-silent"}, true, false, "", std::nullopt, 1},
      {{"/silent", "/type=large"}, true, false, "large", std::nullopt, 2},
      {{"-type=small", "-type=huge"}, false, false, "huge", std::nullopt, 2},
      {{"-Silent", "-SILENT", "silent", "-silently"}, false, false, "", std::nullopt, 4},
      {{"-silent", "-dir=\\GAMES"}, true, false, "", "\\GAMES", 1},
      {{"-dir=\\My", "Games\\Fen", "-silent"}, false, false, "", "\\My Games\\Fen -silent", 0},
      {{"-c=alt.ini", "-dir=", "X"}, false, false, "", "X", 1},
      {{"-dir="}, false, false, "", "", 0},
      {{"-d=alt.dat", "-silent"}, true, false, "", std::nullopt, 2},
      {{"-h", "-silent"}, false, true, "", std::nullopt, 2},
      {{"-silent", "/?"}, true, true, "", std::nullopt, 2},
      {{"-help"}, false, true, "", std::nullopt, 1},
      {{"-H", "-type"}, false, false, "", std::nullopt, 2},
  };
  for (const Case& c : cases) {
    // The program path comes first, as in the real argument list, so the parse sees the same
    // layout.
    std::vector<std::string> args{"D:\\grinstall.exe"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    // Brackets around each word make empty words and embedded blanks visible in a failure trace.
    std::string shown;
    for (const std::string& word : c.words) {
      shown += "[" + word + "]";
    }
    SCOPED_TRACE(shown);
    const UnattendedOptions options = unattended_options_parse(args);
    EXPECT_EQ(options.silent, c.silent);
    EXPECT_EQ(options.help, c.help);
    EXPECT_EQ(options.type_key, c.type_key);
    EXPECT_EQ(options.dir, c.dir);
    // installer_arg_count includes the program path, hence the + 1.
    EXPECT_EQ(options.installer_arg_count, c.installer_words + 1);
  }
}

} // namespace
