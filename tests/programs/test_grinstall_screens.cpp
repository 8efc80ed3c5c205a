// The installer program on its screens, end to end: grinstall.exe started
// from the sample disc (drive D: of a fresh prefix) with a script on the
// headless device, as a person would use it with the keyboard: a type
// chosen in the panel's list, the directory typed, Next, the copy with its
// progress bar and its cancel question, the closing message. What it
// leaves is checked against the disc's list files, its screens against the
// disc's pictures, and one run also on a real window under Xvfb.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <string_view>

#include "os/machine.h"
#include "os/mutex.h"
#include "platform/png/png_file.h"
#include "support_install.h"

namespace {

using namespace install_test;

constexpr const char* DEFAULT_DEST = "C:\\QUILLVAN\\DUSKFEN";
constexpr const char* TYPED_DIR = "\\GAMES\\DUSKFEN";
constexpr const char* TYPED_DEST = "C:\\GAMES\\DUSKFEN";
constexpr int DEFAULT_DIR_LENGTH = 17; // \QUILLVAN\DUSKFEN
constexpr int STATUS_INSTALLED = 0;
constexpr int STATUS_FAILED = 1;
constexpr int STATUS_LEFT = 2;

// Where the boxes of the copy's question and of the installer's messages
// stand on the screen.
constexpr int QUESTION_X = 170, QUESTION_Y = 140;
constexpr int MESSAGE_X = 150, MESSAGE_Y = 200;

std::string repeat(std::string_view line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) {
    text += line;
  }
  return text;
}

// From the panel's first frame to Next, at a person's pace (the lists take
// a key at a time): `row` rows down the type list, Tab
// to the drive list and the directory box, the proposed directory replaced
// by `dir`, a shot of the filled-in panel, Return (Next in the box).
std::string choose(int row, std::string_view dir, const std::string& shot) {
  return "wait 300\n" + repeat("key Down\nwait 100\n", row) + "key Tab\nwait 100\nkey Tab\nwait 100\n" +
         repeat("key Backspace\n", DEFAULT_DIR_LENGTH) + "type " + std::string(dir) + "\nwait 50\nshot " +
         shot + "\nkey Return\n";
}

// Waits out the copy, shoots the closing message and ends it with `key`.
std::string finish(const std::string& shot, std::string_view key) {
  return "wait 30000\nshot " + shot + "\nkey " + std::string(key) + "\n";
}

PngImage load_png(const fs::path& path) {
  PngImage image;
  std::string error;
  EXPECT_TRUE(png_read_rgb(path.string(), image, error)) << error;
  return image;
}

std::uint32_t at(const PngImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x)];
}

// The screen keeps 6 bits a component; pictures and files widen them to 8
// in their own ways.
bool same_colour(std::uint32_t a, std::uint32_t b) {
  for (int shift : {0, 8, 16}) {
    if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 4) {
      return false;
    }
  }
  return true;
}

// An 8-bit PCX picture (run-length coded rows, the 256-colour palette at
// the end) as 0xRRGGBB pixels.
PngImage load_pcx(const fs::path& path) {
  const std::string bytes = read_file(path);
  auto byte = [&](std::size_t at) { return static_cast<unsigned char>(bytes.at(at)); };
  auto word = [&](std::size_t at) { return byte(at) | byte(at + 1) << 8; };
  PngImage image;
  image.width = word(8) - word(4) + 1;
  image.height = word(10) - word(6) + 1;
  const int line = word(66);
  const std::size_t palette = bytes.size() - 768;
  EXPECT_EQ(byte(palette - 1), 0x0C) << path;
  std::size_t at = 128;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < line;) {
      int count = 1;
      unsigned char value = byte(at++);
      if (value >= 0xC0) {
        count = value & 0x3F;
        value = byte(at++);
      }
      for (; count > 0 && x < line; --count, ++x) {
        if (x < image.width) {
          const std::size_t entry = palette + 3u * value;
          image.pixels.push_back(
              static_cast<std::uint32_t>(byte(entry) << 16 | byte(entry + 1) << 8 | byte(entry + 2)));
        }
      }
    }
  }
  return image;
}

bool near_black(std::uint32_t c) {
  return (c >> 16 & 0xFF) <= 8 && (c >> 8 & 0xFF) <= 8 && (c & 0xFF) <= 8;
}

// A box's black outline runs down its left edge.
bool box_at(const PngImage& shot, int x, int y) {
  for (int dy = 0; dy < 30; ++dy) {
    if (!near_black(at(shot, x, y + dy))) {
      return false;
    }
  }
  return true;
}

// The columns of the progress bar that show its full picture, counted from
// the left, when every column shows one of its two pictures and the full
// ones come first; -1 otherwise.
int bar_fill(const PngImage& shot, const PngImage& empty, const PngImage& full, int left, int top) {
  int fill = -1;
  for (int x = 0; x < full.width; ++x) {
    bool is_full = true;
    bool is_empty = true;
    for (int y = 0; y < full.height; ++y) {
      const std::uint32_t seen = at(shot, left + x, top + y);
      is_full = is_full && same_colour(seen, at(full, x, y));
      is_empty = is_empty && same_colour(seen, at(empty, x, y));
    }
    if (!is_full && !is_empty) {
      return -1;
    }
    if (fill < 0 && !is_full) {
      fill = x;
    }
    if (fill >= 0 && !is_empty) {
      return -1;
    }
  }
  return fill < 0 ? full.width : fill;
}

class Screens : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(built_disc() / "install.dat")) << "build the sample_disc target";
    fs::create_directories(work);
  }

  // Plays `script` on the headless device; its shots go into `work`.
  RunResult play(const std::string& script, const fs::path& disc, const std::vector<std::string>& extra = {},
                 const fs::path& program = {}) const {
    const fs::path file = work / "run.script";
    std::string anchored;
    for (std::size_t at = 0; at < script.size();) {
      const std::size_t end = std::min(script.find('\n', at), script.size());
      const std::string_view line(script.data() + at, end - at);
      anchored += line.starts_with("shot ") ? "shot " + (work / line.substr(5)).string() : std::string(line);
      anchored += '\n';
      at = end + 1;
    }
    std::ofstream(file) << anchored;
    std::vector<std::string> args{"-script=" + file.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    if (!program.empty()) {
      args.insert(args.begin(), {"-a", "-s", "-screen 0 1024x768x24", (disc / "grinstall.exe").string()});
      return machine.run(program, args, 0, {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
    }
    return machine.run(disc / "grinstall.exe", args);
  }
  RunResult play(const std::string& script) const { return play(script, built_disc()); }

  fs::path shot(const char* name) const { return work / name; }

  // A copy of the disc, for runs that write beside the program or change
  // its archive.
  fs::path disc_copy() const {
    const fs::path copy = machine.root() / "disc-copy";
    fs::copy(built_disc(), copy, fs::copy_options::recursive);
    return copy;
  }

  void expect_installed(const std::string& type, const std::string& dest) const {
    const fs::path host = machine.host_c(dest);
    for (const std::string& name : listed_files(type)) {
      EXPECT_EQ(read_file(host / name), read_file(built_disc() / name)) << name;
    }
    EXPECT_TRUE(fs::exists(host / "uninst.log"));
    // Written by cfgwriter.exe, the End program, once the screens are gone.
    EXPECT_TRUE(fs::exists(host / "duskfen.cfg"));
  }

  Tree machine_state() const {
    Tree state = read_tree(machine.prefix() / "drive_c");
    state["system.reg"] = digest(read_file(machine.prefix() / "system.reg"));
    state["user.reg"] = digest(read_file(machine.prefix() / "user.reg"));
    return state;
  }

  InstallMachine machine{built_disc()};
  fs::path work = machine.root() / "work";
};

struct TypeCase {
  int row;
  const char* key;
};

class ScreensType : public Screens, public testing::WithParamInterface<TypeCase> {};

TEST_P(ScreensType, InstallsTheTypeChosenInThePanel) {
  const TypeCase c = GetParam();
  const RunResult result = play(choose(c.row, TYPED_DIR, "panel.png") + finish("finished.png", "Return"));
  ASSERT_EQ(result.status, STATUS_INSTALLED) << result.output;
  expect_installed(c.key, TYPED_DEST);
  // Only the chosen type's files: the next larger type has more.
  const std::set<std::string> mine = listed_files(c.key);
  for (const auto& [name, contents] : read_tree(machine.host_c(TYPED_DEST))) {
    if (!name.ends_with('/')) {
      EXPECT_TRUE(mine.contains(name) || name == "uninst.log" || name == "duskfen.cfg") << name;
    }
  }
  EXPECT_FALSE(fs::exists(machine.host_c(DEFAULT_DEST)));
  for (const char* name : {"panel.png", "finished.png"}) {
    const PngImage image = load_png(shot(name));
    EXPECT_EQ(image.width, 640);
    EXPECT_EQ(image.height, 480);
  }
}

INSTANTIATE_TEST_SUITE_P(Types, ScreensType,
                         testing::Values(TypeCase{0, "small"}, TypeCase{1, "medium"}, TypeCase{2, "large"},
                                         TypeCase{3, "huge"}),
                         [](const auto& info) { return std::string(info.param.key); });

struct CancelCase {
  const char* answer;
  int status;
};

class ScreensCancel : public Screens, public testing::WithParamInterface<CancelCase> {};

// Escape during the copy of the largest type asks whether to cancel; the
// progress bar stands still behind the question, its full picture over the
// part copied. No goes on to the closing message, whose Escape ends it as
// OK does (the End program runs); yes removes what was installed.
TEST_P(ScreensCancel, EscapeDuringTheCopyAsksAndTheAnswerDecides) {
  const CancelCase c = GetParam();
  const PngImage empty = load_pcx(built_disc().parent_path() / "disc-art" / "progempt.pcx");
  const PngImage full = load_pcx(built_disc().parent_path() / "disc-art" / "progfull.pcx");
  ASSERT_EQ(empty.width, full.width);
  ASSERT_EQ(empty.height, full.height);
  const int left = (639 - full.width) / 2;
  const int top = 479 - full.height - 50;
  const Tree before = machine_state();
  const RunResult result =
      play(choose(3, TYPED_DIR, "panel.png") + "wait 1500\nkey Escape\nwait 50\nshot question.png\nkey " +
           c.answer + "\nwait 50\nshot answered.png\n" + finish("finished.png", "Escape"));
  ASSERT_EQ(result.status, c.status) << result.output;
  const PngImage question = load_png(shot("question.png"));
  EXPECT_TRUE(box_at(question, QUESTION_X, QUESTION_Y));
  const int fill = bar_fill(question, empty, full, left, top);
  EXPECT_GT(fill, 0);
  EXPECT_LT(fill, full.width);
  if (c.status == STATUS_INSTALLED) {
    expect_installed("huge", TYPED_DEST);
    EXPECT_FALSE(box_at(load_png(shot("answered.png")), QUESTION_X, QUESTION_Y));
  } else {
    EXPECT_EQ(machine_state(), before);
    EXPECT_FALSE(fs::exists(shot("finished.png"))) << "the installer ended after the rollback";
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ScreensCancel,
                         testing::Values(CancelCase{"n", STATUS_INSTALLED}, CancelCase{"y", STATUS_LEFT}),
                         [](const auto& info) {
                           return std::string(info.param.answer) == "y" ? "Yes" : "No";
                         });

TEST_F(Screens, EscapeOnThePanelLeavesWithoutInstalling) {
  const Tree before = machine_state();
  const RunResult result = play("wait 300\nshot panel.png\nkey Escape\n");
  ASSERT_EQ(result.status, STATUS_LEFT) << result.output;
  EXPECT_EQ(machine_state(), before);
  EXPECT_TRUE(fs::exists(shot("panel.png")));
}

// A directory Windows cannot hold, or one too long for a path, gets the
// installer's message over the panel; once it is dismissed (Escape) the panel is
// still there (Escape leaves it), and nothing was installed.
TEST_F(Screens, ADestinationThatCannotBeUsedKeepsThePanel) {
  const std::string too_long = "\\" + std::string(200, 'D') + "\\" + std::string(58, 'E');
  for (const std::string& dir : {std::string("\\GAMES\\DUSK<FEN"), std::string("\\GAMES\\WHY?"), too_long}) {
    SCOPED_TRACE(dir);
    const Tree before = machine_state();
    const RunResult result =
        play(choose(0, dir, "filled.png") + "wait 50\nshot message.png\nkey Escape\nwait 50\n"
                                            "shot dismissed.png\nkey Escape\n");
    ASSERT_EQ(result.status, STATUS_LEFT) << result.output;
    EXPECT_EQ(machine_state(), before);
    EXPECT_FALSE(box_at(load_png(shot("filled.png")), MESSAGE_X, MESSAGE_Y));
    EXPECT_TRUE(box_at(load_png(shot("message.png")), MESSAGE_X, MESSAGE_Y));
    EXPECT_FALSE(box_at(load_png(shot("dismissed.png")), MESSAGE_X, MESSAGE_Y));
  }
}

// The window system guards a running installer with a mutex named by its
// title: a second copy that gets past the start-up cannot start the
// display (the window system's error 9), says so and ends.
TEST_F(Screens, ASecondCopyStopsAtTheTitleMutex) {
  setenv("WINEPREFIX", machine.prefix().c_str(), 1);
  os::machine_stop();
  os::Mutex held;
  ASSERT_EQ(os::mutex_create("Duskfen Setup", held), 0);
  ASSERT_FALSE(held.already_exists);
  const RunResult result = play(choose(0, TYPED_DIR, "panel.png") + finish("finished.png", "Return"));
  os::mutex_close(held);
  os::machine_stop();
  unsetenv("WINEPREFIX");
  EXPECT_EQ(result.status, STATUS_FAILED) << result.output;
  EXPECT_NE(result.output.find("The display could not be started (error 9)."), std::string::npos)
      << result.output;
  EXPECT_FALSE(fs::exists(shot("panel.png")));
  EXPECT_FALSE(fs::exists(machine.host_c(TYPED_DEST)));
}

// Alt+C writes the screen as scr00000.bmp into the program's directory:
// the pixels and palette the headless device's own picture of the same
// moment shows, read here from the file's bytes.
TEST_F(Screens, TheScreenDumpKeyWritesTheScreen) {
  const fs::path disc = disc_copy();
  const RunResult result = play("wait 300\nshot panel.png\nkey Alt+C\nwait 50\nkey Escape\n", disc);
  ASSERT_EQ(result.status, STATUS_LEFT) << result.output;
  const std::string bmp = read_file(disc / "scr00000.bmp");
  ASSERT_EQ(bmp.size(), 1078u + 640u * 480u);
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(
        static_cast<unsigned char>(bmp[at]) | static_cast<unsigned char>(bmp[at + 1]) << 8 |
        static_cast<unsigned char>(bmp[at + 2]) << 16 | static_cast<unsigned char>(bmp[at + 3]) << 24);
  };
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(u32(10), 1078u);
  EXPECT_EQ(u32(18), 640u);
  EXPECT_EQ(u32(22), 480u); // rows from the bottom up
  const PngImage panel = load_png(shot("panel.png"));
  int differing = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const auto index = static_cast<unsigned char>(bmp[1078 + static_cast<std::size_t>(479 - y) * 640 + x]);
      const std::size_t entry = 54 + 4 * std::size_t{index};
      const std::uint32_t colour = static_cast<unsigned char>(bmp[entry + 2]) << 16 |
                                   static_cast<unsigned char>(bmp[entry + 1]) << 8 |
                                   static_cast<unsigned char>(bmp[entry]);
      differing += !same_colour(colour, at(panel, x, y));
    }
  }
  EXPECT_EQ(differing, 0);
  EXPECT_FALSE(fs::exists(disc / "scr00001.bmp"));
}

// A disc whose installer art is missing or damaged: the installer still
// installs (black palette, built-in cursor, bitmap fonts, no pictures);
// without usable bitmap fonts it says so and ends with status 1.
// A file missing from the disc: its message is shown and answered, the
// installation goes on to the finished screen, and the exit status tells a
// script that started the run that the installation is not whole.
TEST_F(Screens, AStepThatFailsEndsWithStatusOne) {
  const fs::path disc = disc_copy();
  const std::set<std::string> files = listed_files("small");
  ASSERT_FALSE(files.empty());
  const std::string missing = *files.begin();
  ASSERT_TRUE(fs::remove(disc / missing)) << missing;
  // Escape closes the message; one that comes during the copy instead asks
  // whether to cancel, and the next Escape answers no.
  const RunResult result =
      play(choose(0, TYPED_DIR, "panel.png") + repeat("wait 1000\nkey Escape\n", 40), disc);
  EXPECT_EQ(result.status, STATUS_FAILED) << result.output;
  const fs::path host = machine.host_c(TYPED_DEST);
  for (const std::string& name : files) {
    if (name != missing) {
      EXPECT_EQ(read_file(host / name), read_file(built_disc() / name)) << name;
    }
  }
  EXPECT_TRUE(fs::exists(host / "duskfen.cfg"));
}

TEST_F(Screens, ADiscWithoutItsArt) {
  const std::vector<std::string> art = {"color.pal",   "pointer.pcx",  "install.pcx",  "copying.pcx",
                                        "alldone.pcx", "progempt.pcx", "progfull.pcx", "font0.aaf",
                                        "font1.aaf",   "font2.aaf"};
  const struct {
    const char* name;
    bool damage; // true: the files cut short and overwritten; false: left out
    std::vector<std::string> files;
    int status;
  } cases[] = {
      {"missing", false, art, STATUS_INSTALLED},
      {"damaged", true, art, STATUS_INSTALLED},
      {"no bitmap fonts", false, {"font0.fon", "font1.fon", "font2.fon"}, STATUS_FAILED},
      {"damaged bitmap fonts", true, {"font0.fon", "font1.fon", "font2.fon"}, STATUS_FAILED},
  };
  const fs::path disc = disc_copy();
  const fs::path stage_source = built_disc().parent_path() / "disc-stage";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(machine.host_c(TYPED_DEST));
    const fs::path stage = machine.root() / "stage";
    fs::remove_all(stage);
    fs::copy(stage_source, stage, fs::copy_options::recursive);
    for (const std::string& name : c.files) {
      ASSERT_TRUE(fs::exists(stage / name)) << name;
      if (c.damage) {
        std::ofstream(stage / name, std::ios::binary | std::ios::trunc) << "\x0a\x05\x01\x08garbage";
      } else {
        fs::remove(stage / name);
      }
    }
    const std::string pack = std::string(DISC_BIN_DIR) + "/datpack pack --type=stored " + stage.string() +
                             " " + (disc / "install.dat").string() + " >/dev/null";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    const RunResult result = play(choose(0, TYPED_DIR, "panel.png") + finish("finished.png", "Return"), disc);
    EXPECT_EQ(result.status, c.status) << result.output;
    EXPECT_EQ(result.signal, 0);
    if (c.status == STATUS_INSTALLED) {
      expect_installed("small", TYPED_DEST);
    } else {
      EXPECT_NE(result.output.find("The installer's fonts could not be loaded."), std::string::npos)
          << result.output;
      EXPECT_FALSE(fs::exists(machine.host_c(TYPED_DEST)));
    }
  }
}

// The same script on a real SDL2 window under Xvfb: the panel and the
// closing message show the headless device's pixels.
TEST_F(Screens, TheRealWindowShowsTheHeadlessPixels) {
  if (!fs::exists("/usr/bin/xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the real-window run cannot be made";
  }
  // The waits pass on the wall clock on the display: the small type's copy
  // is done well within the last one.
  const std::string script = "wait 300\nshot panel.png\n" + choose(0, TYPED_DIR, "filled.png") +
                             "wait 5000\nshot finished.png\nkey Escape\n";
  ASSERT_EQ(play(script).status, STATUS_INSTALLED);
  fs::rename(shot("panel.png"), shot("panel-headless.png"));
  fs::rename(shot("finished.png"), shot("finished-headless.png"));
  fs::remove_all(machine.host_c(TYPED_DEST));
  const RunResult real = play(script, built_disc(), {"-display", "-window"}, "/usr/bin/xvfb-run");
  ASSERT_EQ(real.status, STATUS_INSTALLED) << real.output;
  for (const char* name : {"panel", "finished"}) {
    SCOPED_TRACE(name);
    const PngImage headless = load_png(shot((std::string(name) + "-headless.png").c_str()));
    const PngImage window = load_png(shot((std::string(name) + ".png").c_str()));
    ASSERT_EQ(headless.pixels.size(), window.pixels.size());
    int differing = 0;
    for (std::size_t i = 0; i < headless.pixels.size(); ++i) {
      differing += headless.pixels[i] != window.pixels[i];
    }
    EXPECT_EQ(differing, 0);
  }
}

// The panel waiting for the player in a real window sleeps between its
// passes instead of keeping a processor busy: two more seconds on it cost
// a small part of that in processor time.
TEST_F(Screens, AWaitingPanelLeavesTheProcessorFree) {
  if (!fs::exists("/usr/bin/xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the real-window run cannot be made";
  }
  // The shell's `times` gives the processor time of the program it ran.
  const auto processor_seconds = [&](unsigned wait_ms) {
    const fs::path file = work / "idle.script";
    std::ofstream(file) << "wait " << wait_ms << "\nkey Escape\n";
    const RunResult result = machine.run("/usr/bin/xvfb-run",
                                         {"-a", "-s", "-screen 0 1024x768x24", "/bin/bash", "-c",
                                          "\"$0\" \"$@\"; status=$?; times; exit $status",
                                          (built_disc() / "grinstall.exe").string(),
                                          "-script=" + file.string(), "-display", "-window"},
                                         0, {{"ASAN_OPTIONS", "detect_leaks=0:abort_on_error=1"}});
    EXPECT_EQ(result.status, STATUS_LEFT) << result.output;
    // The second line of `times`: the children's user and system time.
    static const std::regex children(R"((?:^|\n)\d+m[\d.]+s \d+m[\d.]+s\n(\d+)m([\d.]+)s (\d+)m([\d.]+)s)");
    std::smatch found;
    if (!std::regex_search(result.output, found, children)) {
      ADD_FAILURE() << "no times in: " << result.output;
      return 0.0;
    }
    return 60 * std::stod(found[1]) + std::stod(found[2]) + 60 * std::stod(found[3]) + std::stod(found[4]);
  };
  const double brief = processor_seconds(100);
  const double waited = processor_seconds(2100);
  EXPECT_LT(waited - brief, 0.5) << brief << " s for 0.1 s on the panel, " << waited << " s for 2.1 s";
}

} // namespace
