// The installer's settings: defaults under the file, [Strings] texts and the
// text colours.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/archive.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/support_disc.h"
#include "installer/text_colors.h"
#include "os/path.h"

namespace {

using test_support::DiscTest;

// Adds nothing to DiscTest; open_settings loads the given files as the settings archive.
class Settings : public DiscTest {};

// The file only holds a comment, so every value comes from the built-in defaults. Keys without a
// default, such as Run2 and TextColor, give nullptr rather than an empty text.
TEST_F(Settings, EveryDefaultHoldsUnderAFileThatSetsNothing) {
  open_settings({{"SETUP.INI", "; nothing here\n"}});
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } defaults[] = {
      {"Startup", "Mouse", ""},
      {"Startup", "Font", "0"},
      {"Install", "Background", ""},
      {"Install", "TitleFont", "0"},
      {"Install", "Title", "***Title Goes Here***"},
      {"Install", "DefaultDirectory", "\\QUILLVAN"},
      {"Install", "InstallTypes", ""},
      {"Install", "InstallTypesDisplay", "3"},
      {"Install", "Translucency", "60"},
      {"Installing", "Background", ""},
      {"Installing", "ProgressEmpty", ""},
      {"Installing", "ProgressFull", ""},
      {"Shortcuts", "Folder", "Quillvane"},
      {"Shortcuts", "ProductTitle", "*** Need Title! ***"},
      {"Shortcuts", "ProductExe", "game.exe"},
      {"Shortcuts", "Readme", "Readme"},
      {"Shortcuts", "ReadmeFile", "readme.txt"},
      {"Shortcuts", "Ereg", ""},
      {"Shortcuts", "EregExe", ""},
      {"AllDone", "Message", "Installation Complete."},
      {"AllDone", "Background", ""},
      {"AllDone", "Translucency", "60"},
      {"End", "ConfigExe", ""},
      {"End", "Run", ""},
  };
  for (const auto& d : defaults) {
    const char* value = settings_text(d.section, d.key);
    ASSERT_NE(value, nullptr) << d.section << " " << d.key;
    EXPECT_STREQ(value, d.value) << d.section << " " << d.key;
  }
  EXPECT_EQ(settings_text("End", "Run2"), nullptr);
  EXPECT_EQ(settings_text("Startup", "TextColor"), nullptr);
}

// Section and key names match case-insensitively, and " = 30" reads as 30. The file only replaces
// what it sets, so AllDone keeps its Translucency of 60 and Install keeps its Title.
TEST_F(Settings, TheFileReplacesDefaultsItSets) {
  open_settings({{"SETUP.INI", "[install]\ntranslucency = 30\n[AllDone]\nMessage=Done.\n"}});
  EXPECT_EQ(settings_number("Install", "Translucency", -1), 30);
  EXPECT_EQ(settings_number("AllDone", "Translucency", -1), 60);
  EXPECT_STREQ(settings_text("AllDone", "Message"), "Done.");
  EXPECT_STREQ(settings_text("Install", "Title"), "***Title Goes Here***");
}

// strings_get converts the stored value in place and returns the same pointer each time, so
// settings_text then sees the converted text as well. In Paths, each backslash-n becomes a line
// break even inside a path, and "\\new" gives a break and then "ew". An empty value and a missing
// key both give the key's own name back.
TEST_F(Settings, StringsConvertLineBreaksOnceAndFallBackToTheKey) {
  open_settings({{"SETUP.INI", "[Strings]\n"
                               "InstallCancelStr=Cancel\\nthe installation?\n"
                               "Paths=C:\\GAMES\\new\\\\n\n"
                               "Empty=\n"}});
  const char* first = strings_get("InstallCancelStr");
  EXPECT_STREQ(first, "Cancel\nthe installation?");
  // The stored value itself was converted: the next look-up finds it so.
  EXPECT_EQ(strings_get("InstallCancelStr"), first);
  EXPECT_STREQ(settings_text("Strings", "InstallCancelStr"), "Cancel\nthe installation?");
  // Only a backslash directly before "n" turns into a line break.
  EXPECT_STREQ(strings_get("Paths"), "C:\\GAMES\new\\\n");
  EXPECT_STREQ(strings_get("Empty"), "Empty");
  EXPECT_STREQ(strings_get("Missing"), "Missing");
}

// The conversion happens in place and only shortens the text. Backslashes do not escape each
// other: "\\\\n" keeps its first backslash and turns the rest into a line feed. A lone trailing
// backslash stays as it is.
TEST(LineBreaks, OnlyBackslashNBecomesALineFeed) {
  const struct {
    const char* text;
    const char* converted;
  } cases[] = {
      {"Duskfen is installed.\\nHave fun!", "Duskfen is installed.\nHave fun!"},
      {"\\n\\n", "\n\n"},
      {"\\", "\\"},
      {"\\\\n", "\\\n"},
      {"no breaks", "no breaks"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    convert_line_breaks(text.data());
    EXPECT_STREQ(text.c_str(), c.converted) << c.text;
  }
}

// When the named file is not in the archive, settings_open returns 0 and no settings are loaded.
// Look-ups then give nullptr, and strings fall back to their key names.
TEST_F(Settings, AFileNotInTheArchiveFailsAndKeepsNothing) {
  write_archive("install.dat", {{"SETUP.INI", "[Install]\nTitle=X\n"}});
  ASSERT_EQ(os::dir_set_current("E:\\"), 0);
  ASSERT_GE(arc_open("install.dat", nullptr, nullptr), 0);
  EXPECT_EQ(settings_open("other.ini"), 0);
  EXPECT_FALSE(settings_loaded());
  EXPECT_EQ(settings_text("Install", "Title"), nullptr);
  EXPECT_STREQ(strings_get("ProgramName"), "ProgramName");
}

// Absent keys set their defaults, while an unknown name keeps the value held before loading. For
// the highlight these differ: an unknown name keeps 31,31,31, but an absent key gives 31,31,11. An
// empty ControlHightlightColor behaves like an absent one. Colour names match case-insensitively
// but exactly, so "grey " with a space fails.
TEST_F(Settings, TextColorsByName) {
  const struct {
    const char* startup;
    Rgb5 text;
    Rgb5 highlight;
    Rgb5 control;
  } cases[] = {
      // Absent keys set their defaults.
      {"", {26, 26, 26}, {31, 31, 11}, {31, 31, 11}},
      {"TextColor=Cream\nTextHighlightColor=darkred\nControlHightlightColor=CYAN\n",
       {31, 30, 29},
       {15, 0, 0},
       {0, 31, 31}},
      // A name that is not in the table leaves the colour as it was.
      {"TextColor=pink\nTextHighlightColor=pink\nControlHightlightColor=\n",
       {26, 26, 26},
       {31, 31, 31},
       {31, 31, 11}},
  };
  for (const auto& c : cases) {
    // load_text_colors leaves colours with unknown names untouched, so each case starts from the
    // reset state.
    installer_state_reset();
    open_settings({{"SETUP.INI", std::string("[Startup]\n") + c.startup}});
    load_text_colors();
    EXPECT_EQ(installer.text_color, c.text) << c.startup;
    EXPECT_EQ(installer.text_highlight_color, c.highlight) << c.startup;
    EXPECT_EQ(installer.control_highlight_color, c.control) << c.startup;
  }
  EXPECT_EQ(color_by_name("Grey"), (Rgb5{10, 10, 10}));
  EXPECT_EQ(color_by_name("darkgrey"), (Rgb5{8, 8, 8}));
  EXPECT_FALSE(color_by_name("grey ").has_value());
}

} // namespace
