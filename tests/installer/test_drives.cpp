// The drives offered per install type and the destination composed on
// Next.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "installer/drives.h"
#include "installer/install_types.h"
#include "installer/state.h"
#include "installer/support_transfer.h"
#include "installer/uninstall_log.h"

namespace {

namespace fs = std::filesystem;
using test_support::messages;
using test_support::TransferTest;

// Free space per drive number; a drive that is not listed cannot be read.
std::map<int, std::uint32_t> free_space;
// Every drive number the probe is asked about, in order.
std::vector<int> probed;

// Unlisted drives return 0 without touching bytes; listed ones return 1 with their scripted free
// space.
int scripted_free_bytes(int drive_number, std::uint32_t& bytes) {
  probed.push_back(drive_number);
  const auto it = free_space.find(drive_number);
  if (it == free_space.end()) {
    return 0;
  }
  bytes = it->second;
  return 1;
}

// Drive numbers count from 1: A is 1, C is 3, Z is 26.
constexpr int drive(char letter) {
  return letter - 'A' + 1;
}

class Drives : public TransferTest {
protected:
  // TransferTest::TearDown resets the free probe to nullptr.
  void SetUp() override {
    TransferTest::SetUp();
    free_space.clear();
    probed.clear();
    drive_set_free_probe(scripted_free_bytes);
  }
  // Install types with these declared sizes, and the drive lists built.
  void types(const std::vector<std::int64_t>& sizes,
             const std::string& strings = test_support::TRANSFER_STRINGS) {
    // Sizes {100000000, 0} give InstallTypes=T0,T1 with sections [T0] List=T0.LST and [T1]
    // List=T1.LST, and list files "s=100000000" and "s=0". The strings are appended after the
    // sections.
    std::string names;
    std::map<std::string, std::string> members;
    std::string sections;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
      const std::string name = "T" + std::to_string(i);
      names += (i ? "," : "") + name;
      sections += "[" + name + "]\nList=" + name + ".LST\n";
      members[name + ".LST"] = "s=" + std::to_string(sizes[i]) + "\n";
    }
    members["SETUP.INI"] = "[Install]\nTitle=Duskfen\nInstallTypes=" + names + "\n" + sections + strings;
    open_settings(members);
    ASSERT_EQ(load_install_types(), 1);
    ASSERT_EQ(build_drive_lists(), 1);
  }
  // count starts at -1, so a call that leaves it unset fails the check that a null list goes with
  // a zero count.
  std::vector<std::string> texts(int type) {
    int count = -1;
    const char* const* list = drive_list_for_type(type, count);
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
      out.emplace_back(list[i]);
    }
    EXPECT_EQ(list == nullptr, count == 0);
    return out;
  }
  // Maps a drive letter to a fresh host directory.
  void map_drive(char letter) {
    // A directory beside the prefix, linked as the lower-case "d:" entry under dosdevices.
    const std::string dir = prefix() + "/../drive_" + std::string(1, letter);
    fs::create_directories(dir);
    fs::create_symlink(dir, prefix() + "/dosdevices/" +
                                std::string(1, static_cast<char>(letter - 'A' + 'a')) + ":");
  }
};

TEST_F(Drives, EachTypeIsOfferedTheDrivesWithRoomForItAndThirteenPercent) {
  // Type 0 needs 100000000 * 1.13 = 113000000 bytes, so C (113000000) is offered and D (112999999)
  // is not. Type 2 needs 678000000, which only H has. E with 0 bytes is not listed even for the
  // type of size 0.
  free_space = {{drive('A'), 900000000},  {drive('B'), 900000000}, {drive('C'), 113000000},
                {drive('D'), 112999999},  {drive('E'), 0},         {drive('G'), 524288000},
                {drive('H'), 0xFFFFFFFFU}};
  types({100000000, 0, 600000000});
  // MB are whole millions of bytes, rounded down: 524288000 shows as 524, and 0xFFFFFFFF
  // (4294967295) as 4294.
  EXPECT_EQ(texts(0), (std::vector<std::string>{"C: 113 MB free", "G: 524 MB free", "H: 4294 MB free"}));
  EXPECT_EQ(texts(1), (std::vector<std::string>{"C: 113 MB free", "D: 112 MB free", "G: 524 MB free",
                                                "H: 4294 MB free"}));
  EXPECT_EQ(texts(2), std::vector<std::string>{"H: 4294 MB free"});
  EXPECT_TRUE(texts(3).empty()); // an unused slot
  EXPECT_TRUE(texts(-1).empty());
  // Arguments are (type, row): row 1 of type 0 is G, and a row or type past the end gives '\0'.
  EXPECT_EQ(drive_letter_for(0, 1), 'G');
  EXPECT_EQ(drive_letter_for(0, 3), '\0');
  EXPECT_EQ(drive_letter_for(99, 0), '\0');
  // A: and B: are never asked; the table holds the readable drives with room.
  EXPECT_EQ(probed.front(), drive('C'));
  EXPECT_EQ(probed.back(), drive('Z'));
  // 24 drives, C through Z.
  EXPECT_EQ(probed.size(), 24U);
  ASSERT_EQ(drive_table_count(), 4);
  // The table lists C, D, G and H in letter order, so slot 1 is D.
  EXPECT_STREQ(drive_table_slot(1).name.data(), "D:");
  EXPECT_EQ(drive_table_slot(1).free_bytes, 112999999U);
}

TEST_F(Drives, ADriveListEntryFormatThatDoesNotFitItsArgumentsIsShownAsText) {
  free_space = {{drive('C'), 524288000}};
  // The format asks for a string and %n, which do not fit the letter and number it is given.
  types({1}, "[Strings]\nDriveListEntry=%s on %n\n");
  EXPECT_EQ(texts(0), std::vector<std::string>{"%s on %n"});
}

TEST_F(Drives, FreeBytesOfTheMachineDrives) {
  drive_set_free_probe(nullptr);
  std::uint32_t bytes = 12345;
  EXPECT_EQ(drive_free_bytes(drive('C'), bytes), 1);
  EXPECT_GT(bytes, 0U);
  // Drive 0, the unmapped Q, 27 and -3 are expected to be unreadable, with bytes set to 0.
  for (const int number : {0, drive('Q'), 27, -3}) {
    SCOPED_TRACE(number);
    bytes = 12345;
    EXPECT_EQ(drive_free_bytes(number, bytes), 0);
    EXPECT_EQ(bytes, 0U);
  }
}

TEST_F(Drives, NextComposesTheDestinationFromTheDriveAndTheText) {
  // D and F are real host directories, so destinations on them can be created. F's 100 bytes keep
  // it out of the list.
  map_drive('D');
  map_drive('F');
  free_space = {{drive('D'), 200000000}, {drive('E'), 200000000}, {drive('F'), 100}};
  types({100000000});
  ASSERT_EQ(texts(0), (std::vector<std::string>{"D: 200 MB free", "E: 200 MB free"}));
  // 257 characters: "D:\\" plus 257 is 260 and is refused, while "\\" plus 256 gives "D:\\" plus
  // 256, which is 259 and accepted.
  const std::string long_text(257, 'x');
  const struct {
    std::string text;
    int drive_row;
    int drive_rows;
    std::string dest; // empty: refused
    std::string message;
  } cases[] = {
      {"\\QUILLVAN", 0, 2, "D:\\QUILLVAN", ""},
      {"GAMES\\X", 0, 2, "D:\\GAMES\\X", ""},
      {"E:\\GAMES", 0, 2, "E:\\GAMES", ""}, // the typed drive wins over the selected row
      {"\\GAMES", 1, 2, "E:\\GAMES", ""},
      {"e:\\x", 0, 2, "", "Drive e is too small"},
      {"F:\\x", 0, 2, "", "Drive F is too small"},
      {"Q:\\x", 0, 2, "", "No such drive"},
      {"E:\\x", 0, 0, "", "No drive has room"},
      {"\\x", 2, 2, "", "No drive has room"},
      {long_text, 0, 2, "", "No such drive"},
      {"\\" + long_text, 0, 2, "", "No such drive"},
      {"\\" + long_text.substr(1), 0, 2, "D:\\" + long_text.substr(1), ""}, // exactly 259 characters
      {"\\GA<MES", 0, 2, "", "No such drive"}, // characters Windows refuses in names
      {"\\GAMES\\A?B", 0, 2, "", "No such drive"},
      {"\\GAMES|X", 0, 2, "", "No such drive"},
      {"\\A\"B", 0, 2, "", "No such drive"},
      {"\\A*", 0, 2, "", "No such drive"},
      {"\\A>B", 0, 2, "", "No such drive"},
      {"\\A:B", 0, 2, "", "No such drive"},
      {"\\A\tB", 0, 2, "", "No such drive"},
      {"E:\\A<B", 0, 2, "", "No such drive"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // E: is too small only for the case that says so, so that pressing
    // Next again after a refusal composes the destination afresh.
    free_space[drive('E')] = c.message == "Drive e is too small" ? 112999999 : 200000000;
    // A sentinel that shows whether a refusal left dest_dir alone.
    installer.dest_dir = "unchanged";
    installer.screen_result = SCREEN_RUNNING;
    test_support::probe.shown.clear();
    // The fields are the selected type, the drive rows, the selected row and the typed text; the
    // later test shows that the first field sets current_type.
    const int accepted = choose_destination({-1, c.drive_rows, c.drive_row, c.text});
    EXPECT_EQ(accepted, c.dest.empty() ? 0 : 1);
    EXPECT_EQ(installer.dest_dir, c.dest.empty() ? "unchanged" : c.dest);
    EXPECT_EQ(installer.screen_result, c.dest.empty() ? SCREEN_RUNNING : SCREEN_GO_ON);
    EXPECT_EQ(messages(),
              c.message.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.message});
    if (!c.dest.empty()) {
      EXPECT_TRUE(ulog_is_open());
      EXPECT_EQ(ulog_final_path(), c.dest + "\\uninst.log");
    }
  }
  // Only D destinations are checked on the host; the E destinations lie on the disc.
  EXPECT_TRUE(fs::is_directory(prefix() + "/../drive_D/QUILLVAN"));
  EXPECT_TRUE(fs::is_directory(prefix() + "/../drive_D/GAMES/X"));
}

TEST_F(Drives, NextUsesTheSelectedTypeAndItsDrives) {
  map_drive('D');
  // Type 1 needs 565000000 bytes, so its only drive is E; D (200000000) suits only type 0, which
  // needs 113000000.
  free_space = {{drive('D'), 200000000}, {drive('E'), 900000000}};
  types({100000000, 500000000});
  ASSERT_EQ(drive_letter_for(1, 0), 'E');
  EXPECT_EQ(choose_destination({1, 1, 0, "\\BIG"}), 1);
  EXPECT_EQ(current_type, 1);
  EXPECT_EQ(installer.dest_dir, "E:\\BIG");
  // A typed drive is checked against the selected type's size.
  installer.screen_result = SCREEN_RUNNING;
  // The typed D: fails against type 1's size, but succeeds once type 0 is selected, and
  // current_type follows the selection.
  EXPECT_EQ(choose_destination({1, 1, 0, "D:\\BIG"}), 0);
  EXPECT_EQ(messages().back(), "Drive D is too small");
  EXPECT_EQ(choose_destination({0, 1, 0, "D:\\SMALL"}), 1);
  EXPECT_EQ(current_type, 0);
}

} // namespace
