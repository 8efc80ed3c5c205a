// Install types: their names, list files, declared sizes and display names.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/support_console.h"
#include "installer/support_disc.h"

namespace {

using test_support::DiscTest;

class InstallTypes : public DiscTest {
protected:
  // A settings file with one type "t" whose section holds `section_lines`,
  // and its list file.
  void one_type(const std::string& section_lines, const std::string& list) {
    // The list is named t.lst but stored as T.LST, so the lookup of list files in the settings
    // does not depend on case.
    open_settings({{"SETUP.INI", "[Install]\nInstallTypes=t\n[t]\n" + section_lines}, {"T.LST", list}});
  }
};

TEST_F(InstallTypes, SizeAndFullNameFromTheListFile) {
  // The empty entry between commas is dropped and the blank before "medium" is trimmed, leaving
  // three types; "%os%" in a List path expands to WIN.
  open_settings({{"SETUP.INI", "[Install]\nInstallTypes=small, medium,,large\n"
                               "[small]\nList=small.lst\nFullName=Small (%.1f MB)\n"
                               "[medium]\nList=LISTS\\medium%os%.lst\nFullName=Medium: %.1f MB\n"
                               "[large]\nFullName=Large\n"},
                 {"SMALL.LST", "; remark\r\nS=5\r\n s=6\r\nd=data\r\ns=2000000\r\n"},
                 {"LISTS\\MEDIUMWIN.LST", "s=1\ns=10000000\nf=readme.txt\n"}});
  ASSERT_EQ(load_install_types(), 1);
  ASSERT_EQ(install_type_count, 3);
  const struct {
    const char* key;
    const char* full_name;
    int size;
  } expected[] = {
      {"small", "Small (2.3 MB)", 2000000},
      {"medium", "Medium: 11.3 MB", 10000000},
      // Without a List the type stays with size 0 and no name.
      {"large", "", 0},
  };
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(install_types[i].key, expected[i].key);
    EXPECT_STREQ(install_types[i].full_name, expected[i].full_name) << expected[i].key;
    EXPECT_EQ(install_types[i].size, expected[i].size) << expected[i].key;
  }
  // A type without a List gives no message.
  EXPECT_TRUE(console_transcript().empty());
}

TEST_F(InstallTypes, FifteenNamesAreAcceptedSixteenAreNot) {
  const struct {
    int names;
    int result;
  } cases[] = {{0, 0}, {1, 1}, {15, 1}, {16, 0}, {20, 0}};
  for (const auto& c : cases) {
    console_reset();
    std::string list;
    for (int i = 0; i < c.names; ++i) {
      list += (i ? "," : "") + std::string("type") + std::to_string(i);
    }
    open_settings({{"SETUP.INI", "[Install]\nInstallTypes=" + list + "\n"}});
    EXPECT_EQ(load_install_types(), c.result) << c.names;
    const std::vector<std::string> refused{"message: No installation information found in script file!"};
    EXPECT_EQ(console_transcript(), c.result ? std::vector<std::string>{} : refused) << c.names;
    if (c.result) {
      EXPECT_EQ(install_type_count, c.names);
      // The last name given is kept as the last type.
      EXPECT_STREQ(install_types[c.names - 1].key, ("type" + std::to_string(c.names - 1)).c_str());
    }
  }
}

TEST_F(InstallTypes, AMissingListFileIsReportedAndTheTypeKept) {
  open_settings({{"SETUP.INI", "[Install]\nInstallTypes=a,b\n[a]\nList=none%os%.lst\nFullName=A %.1f\n"
                               "[b]\nList=b.lst\nFullName=B %.1f\n"},
                 {"B.LST", "s=1000000\n"}});
  // A missing list file is reported but does not make the load fail; the type stays with size 0
  // and no name, and the next type still loads.
  ASSERT_EQ(load_install_types(), 1);
  EXPECT_EQ(console_transcript(),
            std::vector<std::string>{"message: Could not find noneWIN.lst in database file."});
  EXPECT_EQ(install_types[0].size, 0);
  EXPECT_STREQ(install_types[0].full_name, "");
  EXPECT_STREQ(install_types[1].full_name, "B 1.1");
}

TEST_F(InstallTypes, FullNamesThatDoNotTakeOneNumberAreShownAsTheyStand) {
  // A FullName is only formatted when it holds one plain number conversion; no conversion, two of
  // them, a string, %n, an integer or a star width all leave it copied as it stands.
  const char* names[] = {
      "Typical", "Typical (%.1f MB, %.1f MB)", "Typical %s", "Typical %n%.1f", "%d MB", "Typical %*.1f"};
  for (const char* name : names) {
    // Each pass writes the settings again and reloads, so the types do not carry over between
    // names.
    one_type(std::string("List=t.lst\nFullName=") + name + "\n", "s=10000000\n");
    ASSERT_EQ(load_install_types(), 1);
    EXPECT_STREQ(install_types[0].full_name, name);
  }
}

TEST_F(InstallTypes, OverLongTextsStayInsideTheirFields) {
  const std::string long_key(100, 'k');
  const std::string long_name = "Typical " + std::string(100, 'x') + " %.1f";
  // A remark longer than a list line whose tail would read as a size line.
  const std::string long_line = "; " + std::string(257, '-') + "s=999\n";
  open_settings({{"SETUP.INI", "[Install]\nInstallTypes=" + long_key +
                                   ",t\n[t]\nList=t.lst\nFullName=" + long_name + "\n"},
                 {"T.LST", "s=42\n" + long_line + "d=data\n"}});
  ASSERT_EQ(load_install_types(), 1);
  // The key keeps its first 63 characters and the loading goes on with the next type.
  EXPECT_EQ(std::string(install_types[0].key), long_key.substr(0, 63));
  // The long remark is skipped whole, so its "s=999" tail is not read as a size and 42 stays.
  EXPECT_EQ(install_types[1].size, 42);
  // The full name keeps its first 79 characters, which cuts off the "%.1f".
  EXPECT_EQ(std::string(install_types[1].full_name), long_name.substr(0, 79));
  EXPECT_EQ(
      console_transcript(),
      std::vector<std::string>{"message: A line of t.lst is longer than 259 characters and was skipped."});
}

TEST_F(InstallTypes, CurrentTypeIsTheChosenOne) {
  one_type("List=t.lst\nFullName=T %.1f\n", "s=3\n");
  ASSERT_EQ(load_install_types(), 1);
  // The chosen type is index 0 after loading.
  EXPECT_STREQ(install_type_current().key, "t");
  current_type = 1;
  // Index 1, one past the single loaded type, gives an empty key, while 99 gives the first type
  // again, so indexes past the count are not all treated alike.
  EXPECT_STREQ(install_type_current().key, "");
  current_type = 99;
  EXPECT_STREQ(install_type_current().key, "t");
}

} // namespace
