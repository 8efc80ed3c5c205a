// The configuration writer, run as the installer runs it, in a fresh prefix.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/temp_prefix.h"

namespace fs = std::filesystem;

namespace {

// Each test gets a fresh prefix. SetUp runs the writer once to create it, deletes the config that
// run wrote to C:\, and makes C:\GAMES\PLAY, the destination most cases use.
class CfgWriter : public testing::Test {
protected:
  void SetUp() override {
    machine_.emplace(test_support::PrefixMaker::program);
    root_ = machine_->root();
    prefix_ = machine_->prefix();
    // The first run creates the prefix, with C:\ as drive_c.
    ASSERT_EQ(run({"E:\\GAME", "C:\\", "small", "0"}), 1);
    ASSERT_TRUE(fs::exists(prefix_ / "drive_c" / "duskfen.cfg"));
    fs::remove(prefix_ / "drive_c" / "duskfen.cfg");
    fs::create_directories(prefix_ / "drive_c" / "GAMES" / "PLAY");
  }
  // Resetting the optional destroys the prefix after each test.
  void TearDown() override { machine_.reset(); }

  // Forks and runs cfgwriter with this prefix as WINEPREFIX; returns its exit status, -1 if a
  // signal ended it, or 127 if exec failed.
  int run(const std::vector<std::string>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("WINEPREFIX", prefix_.c_str(), 1);
      std::vector<char*> argv;
      std::string program = DISC_BIN_DIR "/cfgwriter";
      argv.push_back(program.data());
      for (const std::string& arg : args) {
        // execv takes char*, although it does not change the arguments.
        argv.push_back(const_cast<char*>(arg.c_str()));
      }
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path config_file() const { return prefix_ / "drive_c" / "GAMES" / "PLAY" / "duskfen.cfg"; }

  std::string read_config() const {
    // Read in binary so the CRLF line ends are kept for comparison.
    std::ifstream in(config_file(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::optional<test_support::TempPrefix> machine_;
  fs::path root_;
  fs::path prefix_;
};

std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  return text;
}

TEST_F(CfgWriter, WritesTheTenLinesWithCrLf) {
  // Memory 32768 gives 32768 / 1000 = 32, then 32 / 2 = 16.
  EXPECT_EQ(run({"E:\\GAME", "C:\\GAMES\\PLAY", "large", "32768"}), 1);
  EXPECT_EQ(read_config(),
            crlf_lines({"[sound]", "music_path1=C:\\GAMES\\PLAY\\data\\sound\\music\\",
                        "music_path2=E:\\GAME\\data\\sound\\music\\", "", "[system]",
                        "actors_dat=C:\\GAMES\\PLAY\\actors.dat", "actors_patches=C:\\GAMES\\PLAY\\data",
                        "world_dat=E:\\GAME\\world.dat", "world_patches=C:\\GAMES\\PLAY\\data",
                        "image_cache_size=16"}));
}

struct Case {
  std::vector<std::string> args;
  bool written;
  std::string actors_dat; // expected lines, checked when written
  std::string world_dat;
  std::string cache;
};

TEST_F(CfgWriter, TableOfArguments) {
  const std::string disc_actors = "actors_dat=E:\\GAME\\actors.dat";
  const std::string disc_world = "world_dat=E:\\GAME\\world.dat";
  const std::string hd_actors = "actors_dat=C:\\GAMES\\PLAY\\actors.dat";
  const std::string hd_world = "world_dat=C:\\GAMES\\PLAY\\world.dat";
  const std::string dest = "C:\\GAMES\\PLAY";
  // small and medium read both files from the disc, large moves actors to the destination, and
  // huge moves both. Cache: 15999 gives 15 / 2 = 7, raised to 8; 18000 gives 9; "abc" parses as 0,
  // so 8; "  +40000kb" parses as 40000, so 20; 2147483647 gives 2147483 / 2 = 1073741.
  const std::vector<Case> cases = {
      // The four type names in any letter case.
      {{"E:\\GAME", dest, "SMALL", "64000"}, true, disc_actors, disc_world, "image_cache_size=32"},
      {{"E:\\GAME", dest, "Medium", "64000"}, true, disc_actors, disc_world, "image_cache_size=32"},
      {{"E:\\GAME", dest, "lArGe", "64000"}, true, hd_actors, disc_world, "image_cache_size=32"},
      {{"E:\\GAME", dest, "huge", "64000"}, true, hd_actors, hd_world, "image_cache_size=32"},
      // Memory: divided by 1000, then by 2, at least 8; atoi's parsing rules.
      {{"E:\\GAME", dest, "small", "15999"}, true, disc_actors, disc_world, "image_cache_size=8"},
      {{"E:\\GAME", dest, "small", "18000"}, true, disc_actors, disc_world, "image_cache_size=9"},
      {{"E:\\GAME", dest, "small", "abc"}, true, disc_actors, disc_world, "image_cache_size=8"},
      {{"E:\\GAME", dest, "small", "  +40000kb"}, true, disc_actors, disc_world, "image_cache_size=20"},
      {{"E:\\GAME", dest, "small", "-90000"}, true, disc_actors, disc_world, "image_cache_size=8"},
      {{"E:\\GAME", dest, "small", "2147483647"}, true, disc_actors, disc_world, "image_cache_size=1073741"},
      {{"E:\\GAME", dest, "small", "99999999999999"},
       true,
       disc_actors,
       disc_world,
       "image_cache_size=1073741"},
      // A trailing backslash is not doubled.
      {{"E:\\GAME\\", dest + "\\", "huge", "32768"}, true, hd_actors, hd_world, "image_cache_size=16"},
      // Nothing written: too few arguments, an unknown type.
      {{"E:\\GAME", dest, "large"}, false, "", "", ""},
      {{"E:\\GAME", dest, "tiny", "32768"}, false, "", "", ""},
      {{"E:\\GAME", dest, "", "32768"}, false, "", "", ""},
      // Directories too long for the 260-byte buffers are refused, not cut.
      {{"E:\\" + std::string(257, 'S'), dest, "small", "32768"}, false, "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Removed first, so the file's existence reflects this run only.
    fs::remove(config_file());
    EXPECT_EQ(run(c.args), 1);
    ASSERT_EQ(fs::exists(config_file()), c.written);
    if (!c.written) {
      continue;
    }
    const std::string text = read_config();
    for (const std::string& line : {c.actors_dat, c.world_dat, c.cache}) {
      EXPECT_NE(text.find(line + "\r\n"), std::string::npos) << line << " in\n" << text;
    }
    // Music and patches always point below the destination (and the source's music).
    EXPECT_NE(text.find("music_path1=C:\\GAMES\\PLAY\\data\\sound\\music\\\r\n"), std::string::npos);
    EXPECT_NE(text.find("music_path2=E:\\GAME\\data\\sound\\music\\\r\n"), std::string::npos);
    EXPECT_NE(text.find("actors_patches=C:\\GAMES\\PLAY\\data\r\n"), std::string::npos);
    EXPECT_NE(text.find("world_patches=C:\\GAMES\\PLAY\\data\r\n"), std::string::npos);
  }
}

TEST_F(CfgWriter, DestinationThatCannotBeWrittenGivesNoFile) {
  // C:\NOWHERE does not exist, and the writer must not create it.
  EXPECT_EQ(run({"E:\\GAME", "C:\\NOWHERE\\PLAY", "large", "32768"}), 1);
  EXPECT_FALSE(fs::exists(prefix_ / "drive_c" / "NOWHERE"));
  // The longest destination that still fits is written (its backslash and the file name make
  // 259 characters); one character more is refused.
  const std::string fits = "C:\\" + std::string(259 - 3 - 1 - 11, 'D');
  const std::string too_long = fits + "D";
  // Both directories exist, so only the path length decides whether a file is written.
  fs::create_directories(prefix_ / "drive_c" / fits.substr(3));
  fs::create_directories(prefix_ / "drive_c" / too_long.substr(3));
  EXPECT_EQ(run({"E:\\GAME", fits, "small", "0"}), 1);
  EXPECT_TRUE(fs::exists(prefix_ / "drive_c" / fits.substr(3) / "duskfen.cfg"));
  EXPECT_EQ(run({"E:\\GAME", too_long, "small", "0"}), 1);
  EXPECT_FALSE(fs::exists(prefix_ / "drive_c" / too_long.substr(3) / "duskfen.cfg"));
}

} // namespace
