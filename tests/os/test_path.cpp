// Windows paths: normalisation, mapping to host paths through dosdevices,
// case folding, the current directory and the way back.
#include "common/temp_prefix.h"
#include "os/path.h"

#include "os/error.h"
#include "os/file.h"

#include <unistd.h>

#include <filesystem>

namespace fs = std::filesystem;
using test_support::make_host_dirs;
using test_support::PrefixTest;
using test_support::write_host_file;

namespace {

// D: is a host directory with names in mixed case.
class PathTest : public PrefixTest {
protected:
  void SetUp() override {
    d_ = prefix.host_dir() + "/d";
    make_host_dirs(d_ + "/Games/Duskfen");
    write_host_file(d_ + "/Games/Duskfen/ReadMe.TXT", "x");
    make_host_dirs(d_ + "/twins/ABC");
    make_host_dirs(d_ + "/twins/abc");
    prefix.map_drive('d', d_);
    make_host_dirs(prefix.prefix() + "/drive_c/GAMES/X");
    ASSERT_EQ(os::dir_set_current("C:\\GAMES\\X"), 0) << os::last_error_text();
  }
  std::string d_;
};

TEST_F(PathTest, FullPaths) {
  const struct {
    std::string_view in;
    std::string_view out;
  } cases[] = {
      {"C:\\A\\..\\B", "C:\\B"},
      {"c:/a//b/", "C:\\a\\b"},
      {"C:\\..\\..\\x", "C:\\x"},
      {"d:\\", "D:\\"},
      {"\\x", "C:\\x"},
      {"y", "C:\\GAMES\\X\\y"},
      {".", "C:\\GAMES\\X"},
      {"..\\..\\..\\y", "C:\\y"},
      {"C:z", "C:\\GAMES\\X\\z"},
      {"D:z", "D:\\z"},
      {"C:", "C:\\GAMES\\X"},
      {"name. \\file.", "C:\\GAMES\\X\\name\\file"},
      // Nearly full paths, each with one thing to mend.
      {"C:\\a.\\b", "C:\\a\\b"},
      {"C:\\a \\b", "C:\\a\\b"},
      {"C:\\a\\\\b", "C:\\a\\b"},
      {"C:\\a\\", "C:\\a"},
      {"C:\\a\\.", "C:\\a"},
      {"C:\\.\\a", "C:\\a"},
      {"C:\\a/b", "C:\\a\\b"},
      {"C:\\a\\b..", "C:\\a\\b"},
      {"C:\\a\\..", "C:\\"},
      {"C:\\ a\\b c", "C:\\ a\\b c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::path_full(c.in).value_or("(failed)"), c.out) << c.in;
}

TEST_F(PathTest, BadPathsAreRefused) {
  const std::string long_name(256, 'a');
  const struct {
    std::string in;
    os::Error error;
  } cases[] = {
      {"", os::Error::path_not_found},
      {"C:\\" + long_name + ".txt", os::Error::filename_too_long}, // 263 characters
      {"1:\\x", os::Error::invalid_name},
      {"\\\\server\\share\\x", os::Error::path_not_found},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(os::path_full(c.in).has_value()) << c.in;
    EXPECT_EQ(os::last_error(), c.error) << c.in;
  }
  // 259 characters is the longest path there is.
  EXPECT_TRUE(os::path_full("C:\\" + long_name).has_value());
  // A relative path counts once made absolute: "C:\GAMES\X\" and 249 more.
  EXPECT_FALSE(os::path_full(long_name.substr(0, 249)).has_value());
  EXPECT_EQ(os::last_error(), os::Error::filename_too_long);
}

TEST_F(PathTest, HostPathsFoldCase) {
  const struct {
    std::string_view in;
    std::string out;
  } cases[] = {
      {"D:\\GAMES\\duskfen\\readme.txt", d_ + "/Games/Duskfen/ReadMe.TXT"},
      {"d:/Games/Duskfen/ReadMe.TXT", d_ + "/Games/Duskfen/ReadMe.TXT"},
      {"D:\\games\\NewName.Txt", d_ + "/Games/NewName.Txt"}, // a new name keeps its case
      {"D:\\twins\\abc", d_ + "/twins/abc"},                 // the exact name first
      {"D:\\twins\\ABC", d_ + "/twins/ABC"},
      {"D:\\twins\\Abc", d_ + "/twins/ABC"}, // then the first in byte order
      {"D:\\games\\..\\..\\..\\twins", d_ + "/twins"},
      {"D:\\", d_},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::path_to_host(c.in).value_or("(failed)"), c.out) << c.in << ": " << os::last_error_text();
}

// A directory's names are read once for a run of lookups of new names.
// What the program itself makes, renames or removes shows at once; what
// another program does shows once the directory's times tell of it, and
// within a tenth of a second in any case.
TEST_F(PathTest, NewNamesSeeEveryChangeToTheirDirectory) {
  const auto mapped = [](std::string_view path) { return os::path_to_host(path).value_or("(failed)"); };
  const std::string games = d_ + "/Games";
  EXPECT_EQ(mapped("D:\\games\\save.dat"), games + "/save.dat");

  os::File* made = os::file_open("D:\\games\\SAVE.DAT", "wb");
  ASSERT_NE(made, nullptr) << os::last_error_text();
  os::file_close(made);
  EXPECT_EQ(mapped("D:\\games\\save.dat"), games + "/SAVE.DAT");
  ASSERT_EQ(os::dir_create("D:\\games\\Levels"), 0) << os::last_error_text();
  EXPECT_EQ(mapped("D:\\games\\LEVELS\\one.lvl"), games + "/Levels/one.lvl");
  ASSERT_EQ(os::file_rename("D:\\games\\save.dat", "D:\\games\\Old.dat"), 0) << os::last_error_text();
  EXPECT_EQ(mapped("D:\\games\\save.dat"), games + "/save.dat");
  EXPECT_EQ(mapped("D:\\games\\old.DAT"), games + "/Old.dat");
  ASSERT_EQ(os::file_delete("D:\\games\\old.dat"), 0) << os::last_error_text();
  EXPECT_EQ(mapped("D:\\games\\old.DAT"), games + "/old.DAT");

  // Another program's new name, made right after a lookup.
  EXPECT_EQ(mapped("D:\\games\\notes.txt"), games + "/notes.txt");
  write_host_file(games + "/NOTES.TXT", "x");
  usleep(150 * 1000);
  EXPECT_EQ(mapped("D:\\games\\notes.txt"), games + "/NOTES.TXT");
  fs::remove(games + "/NOTES.TXT");
  usleep(150 * 1000);
  EXPECT_EQ(mapped("D:\\games\\notes.txt"), games + "/notes.txt");
}

TEST_F(PathTest, AnsiNamesAreUtf8OnTheHost) {
  // "Café" and "€uro" in Windows-1252 on the Windows side, in UTF-8 on the host.
  make_host_dirs(d_ + "/Caf\xc3\xa9");
  const std::string cafe = d_ + "/Caf\xc3\xa9";
  EXPECT_EQ(os::path_to_host("D:\\CAF\xe9").value_or("(failed)"), cafe);
  EXPECT_EQ(os::path_to_host("D:\\Caf\xe9\\\x80uro.txt").value_or("(failed)"), cafe + "/\xe2\x82\xacuro.txt");
  EXPECT_EQ(os::path_from_host(cafe + "/\xe2\x82\xacuro.txt").value_or("(failed)"),
            "D:\\Caf\xe9\\\x80uro.txt");
  // A host name the code page cannot show comes back with '?' for each such
  // letter, and no path with a '?' maps to a host file.
  EXPECT_EQ(os::path_from_host(d_ + "/\xe4\xb8\xad").value_or("(failed)"), "D:\\?");
  EXPECT_FALSE(os::path_to_host("D:\\?").has_value());
}

TEST_F(PathTest, UnmappablePathsSayWhy) {
  prefix.map_drive('e', prefix.host_dir() + "/gone");
  const struct {
    std::string_view in;
    os::Error error;
    std::string_view says;
  } cases[] = {
      {"D:\\nope\\x", os::Error::path_not_found, "nope"},
      {"D:\\Games\\Duskfen\\ReadMe.TXT\\x", os::Error::path_not_found, "not a directory"},
      {"Q:\\x", os::Error::path_not_found, "drive Q: does not exist"},
      {"E:\\x", os::Error::path_not_found, "drive E: points to"},
      {"D:\\a?b", os::Error::invalid_name, "not a valid file name"},
      {"D:\\a:b", os::Error::invalid_name, "not a valid file name"},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(os::path_to_host(c.in).has_value()) << c.in;
    EXPECT_EQ(os::last_error(), c.error) << c.in;
    EXPECT_NE(os::last_error_text().find(c.says), std::string::npos) << c.in << ": " << os::last_error_text();
  }
}

// A drive's root is looked at again at most a tenth of a second after the
// last look: each change below is followed after that.
TEST_F(PathTest, ChangedDrivesAreFollowedWithinATenthOfASecond) {
  const std::string e1 = prefix.host_dir() + "/e1";
  const std::string e2 = prefix.host_dir() + "/e2";
  make_host_dirs(e1 + "/One");
  make_host_dirs(e2 + "/Two");
  const auto mapped = [](std::string_view path) { return os::path_to_host(path).value_or("(failed)"); };
  const auto later = [] { usleep(150 * 1000); };

  prefix.map_drive('e', e1);
  EXPECT_EQ(mapped("E:\\one"), e1 + "/One");
  prefix.map_drive('e', e2); // another link, another directory
  later();
  EXPECT_EQ(mapped("E:\\two"), e2 + "/Two");
  // The directory itself moves and the link follows it.
  fs::rename(e2, e2 + "-moved");
  later();
  EXPECT_FALSE(os::path_to_host("E:\\two").has_value()) << "the link leads nowhere now";
  prefix.map_drive('e', e2 + "-moved");
  later();
  EXPECT_EQ(mapped("E:\\two"), e2 + "-moved/Two");
  // Moved again, and the link with it, with no mapping in between.
  fs::rename(e2 + "-moved", e2 + "-again");
  prefix.map_drive('e', e2 + "-again");
  later();
  EXPECT_EQ(mapped("E:\\two"), e2 + "-again/Two");
  // A new directory under the old name, behind an unchanged link.
  prefix.map_drive('e', e1);
  later();
  EXPECT_EQ(mapped("E:\\"), e1);
  fs::rename(e1, e1 + "-old");
  make_host_dirs(e1 + "/Three");
  later();
  EXPECT_EQ(mapped("E:\\three"), e1 + "/Three");
  // A relative link whose directory is replaced by a link to another one.
  fs::remove_all(e1);
  fs::create_directory_symlink(e2 + "-again", e1);
  later();
  EXPECT_EQ(mapped("E:\\two"), e2 + "-again/Two");
  prefix.unmap_drive('e');
  later();
  EXPECT_FALSE(os::path_to_host("E:\\").has_value());
}

// What a mapping finds at the path's end is what a stat of the host path
// says, also through links and case-folded names.
TEST_F(PathTest, KindsOfMappedPaths) {
  fs::create_symlink(d_ + "/Games/Duskfen/ReadMe.TXT", d_ + "/Games/Link.txt");
  fs::create_symlink(d_ + "/Games/Duskfen", d_ + "/Games/DirLink");
  fs::create_symlink(d_ + "/nowhere", d_ + "/Games/Dangling");
  const struct {
    std::string_view in;
    os::PathKind kind;
  } cases[] = {
      {"D:\\games\\duskfen\\readme.txt", os::PathKind::file},
      {"D:\\Games\\Duskfen\\ReadMe.TXT", os::PathKind::file},
      {"D:\\Games\\link.TXT", os::PathKind::file},
      {"D:\\Games\\DirLink", os::PathKind::directory},
      {"D:\\Games\\dirlink\\README.TXT", os::PathKind::file},
      {"D:\\Games\\Dangling", os::PathKind::missing},
      {"D:\\Games\\Missing.txt", os::PathKind::missing},
      {"D:\\GAMES", os::PathKind::directory},
      {"D:\\", os::PathKind::directory},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::path_kind(c.in), c.kind) << c.in;
}

TEST_F(PathTest, HostPathsMapBackByLongestMatch) {
  const std::string drive_c = prefix.prefix() + "/drive_c";
  prefix.map_drive('f', drive_c + "/GAMES"); // inside C:'s own target
  fs::create_directory_symlink(d_, prefix.host_dir() + "/via-link");
  const struct {
    std::string in;
    std::string_view out;
  } cases[] = {
      {drive_c + "/GAMES/X", "F:\\X"},
      {drive_c + "/GAMES", "F:\\"},
      {drive_c + "/windows", "C:\\windows"},
      {drive_c + "/GAMESX", "C:\\GAMESX"}, // a whole-name match only
      {drive_c, "C:\\"},
      {prefix.host_dir() + "/via-link/Games", "D:\\Games"},
      {prefix.host_dir() + "/via-link/not-yet", "D:\\not-yet"},
      {"/usr/bin", "Z:\\usr\\bin"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(os::path_from_host(c.in).value_or("(failed)"), c.out) << c.in;
}

TEST_F(PathTest, CurrentDirectoryStartsFromHost) {
  fs::current_path(d_ + "/Games");
  prefix.restart();
  EXPECT_EQ(os::dir_get_current(), "D:\\Games");
  EXPECT_EQ(os::path_full("Duskfen").value_or(""), "D:\\Games\\Duskfen");
}

TEST_F(PathTest, SetCurrentMovesHostDirectory) {
  EXPECT_EQ(os::dir_get_current(), "C:\\GAMES\\X");
  ASSERT_EQ(os::dir_set_current("D:\\games\\DUSKFEN"), 0) << os::last_error_text();
  EXPECT_EQ(os::dir_get_current(), "D:\\games\\DUSKFEN");
  EXPECT_EQ(fs::current_path().string(), d_ + "/Games/Duskfen");
  ASSERT_EQ(os::dir_set_current(".."), 0);
  EXPECT_EQ(os::dir_get_current(), "D:\\games");

  EXPECT_EQ(os::dir_set_current("D:\\missing"), -1);
  EXPECT_EQ(os::last_error(), os::Error::file_not_found);
  EXPECT_EQ(os::dir_set_current("D:\\Games\\Duskfen\\ReadMe.TXT"), -1);
  EXPECT_EQ(os::dir_get_current(), "D:\\games");
}

TEST_F(PathTest, ProgramAndWindowsDirectory) {
  const std::string program = os::program_path();
  EXPECT_EQ(os::path_to_host(program).value_or(""), fs::canonical("/proc/self/exe").string()) << program;
  EXPECT_EQ(os::windows_directory(), "C:\\windows");
  EXPECT_EQ(os::path_to_host(os::windows_directory()).value_or(""), prefix.prefix() + "/drive_c/windows");
}

} // namespace
