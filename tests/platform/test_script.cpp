/*
 * Checks the script reader in three parts. script_chord turns a key name or character into a scan
 * code plus SCRIPT_ modifier flags. script_parse reads a text line by line into Script commands,
 * each with its verb, its arguments and its line number. Errors start with "name:line: ".
 * script_load reads a file, names the script after its path, and parses it with the same rules.
 */
#include "platform/script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "os/message_box.h"

namespace {

// Key numbers written out as the PC keyboard's set-1 scan codes.
constexpr std::uint8_t K_A = 0x1E, K_X = 0x2D, K_C = 0x2E, K_7 = 0x08, K_3 = 0x04, K_EQUALS = 0x0D,
                       K_BACKSLASH = 0x2B, K_TAB = 0x0F, K_RETURN = 0x1C, K_ESCAPE = 0x01, K_SPACE = 0x39,
                       K_F1 = 0x3B, K_F4 = 0x3E, K_F11 = 0x57, K_F12 = 0x58, K_H = 0x23, K_I = 0x17,
                       K_1 = 0x02, K_SLASH = 0x35;
// Keys after the 0xE0 prefix: their scan code plus 128.
constexpr std::uint8_t K_UP = 0x48 + 128, K_DELETE = 0x53 + 128, K_PAGE_DOWN = 0x51 + 128,
                       K_HOME = 0x47 + 128, K_RIGHT_CTRL = 0x1D + 128;

// EXPECT rather than ASSERT because the helper returns a value. The parser's error is printed if
// parsing fails.
Script parse_ok(const std::string& text) {
  Script script;
  std::string error;
  EXPECT_TRUE(script_parse(text, "t.script", script, error)) << error;
  return script;
}

struct ChordCase {
  const char* text;
  std::uint8_t code;
  unsigned modifiers;
};

TEST(ScriptChord, CharactersNamesAndModifiers) {
  // A character that needs Shift maps to the key that types it, plus SCRIPT_SHIFT: "#" is K_3 with
  // Shift. After Alt, a letter's case adds nothing, so "Alt+X" and "Alt+x" both give Alt alone. In
  // "Ctrl++", the last "+" is the key itself, and its Shift is added to Ctrl.
  const ChordCase cases[] = {
      {"a", K_A, 0},
      {"A", K_A, SCRIPT_SHIFT},
      {"7", K_7, 0},
      {"#", K_3, SCRIPT_SHIFT},
      {"\\", K_BACKSLASH, 0},
      {"+", K_EQUALS, SCRIPT_SHIFT},
      {"/", K_SLASH, 0},
      {"Return", K_RETURN, 0},
      {"Escape", K_ESCAPE, 0},
      {"Space", K_SPACE, 0},
      {"Up", K_UP, 0},
      {"Delete", K_DELETE, 0},
      {"PageDown", K_PAGE_DOWN, 0},
      {"Home", K_HOME, 0},
      {"RightCtrl", K_RIGHT_CTRL, 0},
      {"F1", K_F1, 0},
      {"F11", K_F11, 0},
      {"F12", K_F12, 0},
      {"Shift+Tab", K_TAB, SCRIPT_SHIFT},
      {"Alt+X", K_X, SCRIPT_ALT},
      {"Alt+x", K_X, SCRIPT_ALT},
      {"Alt+C", K_C, SCRIPT_ALT},
      {"Alt+F4", K_F4, SCRIPT_ALT},
      {"Ctrl+A", K_A, SCRIPT_CTRL},
      {"Ctrl+Alt+Delete", K_DELETE, SCRIPT_CTRL | SCRIPT_ALT},
      {"Shift+a", K_A, SCRIPT_SHIFT},
      {"Ctrl++", K_EQUALS, SCRIPT_CTRL | SCRIPT_SHIFT},
  };
  for (const ChordCase& c : cases) {
    ScriptChord chord{};
    ASSERT_TRUE(script_chord(c.text, chord)) << c.text;
    EXPECT_EQ(chord.code, c.code) << c.text;
    EXPECT_EQ(chord.modifiers, c.modifiers) << c.text;
  }
}

TEST(ScriptChord, UnknownNames) {
  // Names are case-sensitive ("return"). The function keys stop at F12 and start at F1. A trailing
  // "+" with no key, two characters and a non-ASCII character are all refused.
  for (const char* text : {"", "return", "Enter", "F13", "F0", "Hyper+a", "Shift+", "Alt+Foo", "ab", "é"}) {
    ScriptChord chord{};
    EXPECT_FALSE(script_chord(text, chord)) << text;
  }
}

TEST(ScriptParse, EveryVerb) {
  const Script script = parse_ok("# a comment\n"
                                 "\n"
                                 "key Alt+C   # trailing comment\n"
                                 "type Hi 1\n"
                                 "hold a\n"
                                 "release a\n"
                                 "move 10 -5\n"
                                 "press\n"
                                 "press right\n"
                                 "release right\n"
                                 "release\n"
                                 "click 639 479\r\n"
                                 "  wait 250\n"
                                 "shot out/screen one.png\n"
                                 "answer no\n"
                                 "deactivate\n"
                                 "activate");
  ASSERT_EQ(script.commands.size(), 15u);
  const auto& c = script.commands;
  EXPECT_EQ(c[0].verb, ScriptVerb::key);
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[0].chords, (std::vector<ScriptChord>{{K_C, SCRIPT_ALT}}));
  EXPECT_EQ(c[1].verb, ScriptVerb::type);
  EXPECT_EQ(c[1].chords, (std::vector<ScriptChord>{{K_H, SCRIPT_SHIFT}, {K_I, 0}, {K_SPACE, 0}, {K_1, 0}}));
  EXPECT_EQ(c[2].verb, ScriptVerb::hold);
  EXPECT_EQ(c[3].verb, ScriptVerb::release_key);
  EXPECT_EQ(c[3].chords, (std::vector<ScriptChord>{{K_A, 0}}));
  EXPECT_EQ(c[4].verb, ScriptVerb::move);
  EXPECT_EQ(c[4].x, 10);
  EXPECT_EQ(c[4].y, -5);
  EXPECT_EQ(c[5].verb, ScriptVerb::press);
  EXPECT_EQ(c[5].button, SCRIPT_LEFT);
  EXPECT_EQ(c[6].button, SCRIPT_RIGHT);
  EXPECT_EQ(c[7].verb, ScriptVerb::release_button);
  EXPECT_EQ(c[7].button, SCRIPT_RIGHT);
  EXPECT_EQ(c[8].verb, ScriptVerb::release_button);
  EXPECT_EQ(c[8].button, SCRIPT_LEFT);
  EXPECT_EQ(c[9].verb, ScriptVerb::click);
  EXPECT_EQ(c[9].x, 639);
  EXPECT_EQ(c[9].y, 479);
  EXPECT_EQ(c[10].verb, ScriptVerb::wait);
  EXPECT_EQ(c[10].ms, 250u);
  EXPECT_EQ(c[11].verb, ScriptVerb::shot);
  EXPECT_EQ(c[11].file, "out/screen one.png");
  EXPECT_EQ(c[12].verb, ScriptVerb::answer);
  EXPECT_EQ(c[12].answer, os::ANSWER_NO);
  EXPECT_EQ(c[13].verb, ScriptVerb::deactivate);
  EXPECT_EQ(c[14].verb, ScriptVerb::activate);
  EXPECT_EQ(c[14].line, 17);
}

// After "type", "#" starts no comment and trailing spaces are kept: each character becomes its own
// chord.
TEST(ScriptParse, TypeTakesTheRestOfTheLineAsItStands) {
  const Script script = parse_ok("type a #b \n");
  ASSERT_EQ(script.commands.size(), 1u);
  // "a", " ", "#" (Shift+3), "b", " "
  EXPECT_EQ(script.commands[0].chords,
            (std::vector<ScriptChord>{{K_A, 0}, {K_SPACE, 0}, {K_3, SCRIPT_SHIFT}, {0x30, 0}, {K_SPACE, 0}}));
}

struct BadLine {
  const char* text;
  const char* message; // part of the message after "t.script:LINE: "
};

TEST(ScriptParse, BadLinesNameFileLineAndCause) {
  const BadLine cases[] = {
      {"jump 1 2", "unknown command \"jump\""},
      {"key", "key needs a key"},
      {"key #", "key needs a key"},
      {"key Enter", "unknown key name \"Enter\""},
      {"key a b", "unexpected \"b\" after the key"},
      {"hold Foo+a", "unknown key name \"Foo+a\""},
      {"release Ctrl+", "unknown key name \"Ctrl+\""},
      {"move 10", "move needs two whole numbers"},
      {"move 10 20 30", "move needs two whole numbers"},
      {"click x 3", "click needs two whole numbers"},
      {"click 40000 3", "click needs two whole numbers"},
      {"press middle", "press takes left or right, not \"middle\""},
      {"release left now", "unexpected \"now\" after the button"},
      {"wait", "wait needs a whole number"},
      {"wait -1", "wait needs a whole number"},
      {"wait 10ms", "wait needs a whole number"},
      {"wait 99999999999", "wait needs a whole number"},
      {"shot", "shot needs a file name"},
      {"answer maybe", "answer takes yes, no, ok or cancel"},
      {"answer", "answer takes yes, no, ok or cancel"},
      {"type", "type needs a text"},
      {"type caf\xc3\xa9", "no key types the character with code 195"},
      {"activate now", "activate takes nothing after it"},
  };
  for (const BadLine& c : cases) {
    Script script;
    std::string error;
    const std::string text = std::string("key a\n# two\n\n") + c.text + "\nkey b\n";
    EXPECT_FALSE(script_parse(text, "t.script", script, error)) << c.text;
    EXPECT_EQ(error.rfind("t.script:4: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
  }
}

TEST(ScriptParse, NulCharacterIsRefused) {
  Script script;
  std::string error;
  EXPECT_FALSE(script_parse(std::string("key a\nkey \0b\n", 12), "t.script", script, error));
  EXPECT_EQ(error.rfind("t.script:2: ", 0), 0u) << error;
}

TEST(ScriptLoad, ReadsAFileAndNamesAMissingOne) {
  // The process id in the name keeps concurrent runs from sharing one directory.
  const auto dir = std::filesystem::temp_directory_path() / ("script_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "run.script").string();
  std::ofstream(path) << "key Escape\nwait 5\n";
  Script script;
  std::string error;
  ASSERT_TRUE(script_load(path, script, error)) << error;
  EXPECT_EQ(script.name, path);
  ASSERT_EQ(script.commands.size(), 2u);
  EXPECT_EQ(script.commands[1].ms, 5u);

  const std::string missing = (dir / "missing.script").string();
  // A missing file fails, with an error that begins with its path.
  EXPECT_FALSE(script_load(missing, script, error));
  EXPECT_EQ(error.rfind(missing + ": the script file cannot be opened", 0), 0u) << error;
  std::filesystem::remove_all(dir);
}

} // namespace
