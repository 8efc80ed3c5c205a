// The installer on its screens under a monkey: thousands of random keys,
// clicks and pointer moves, made from a seed, played as a headless script
// against grinstall.exe from the sample disc, once from the install panel
// and once from the start of the largest type's copy. Whatever state the
// events drive it into, the program must end by itself with one of its
// documented statuses, write nothing but the installation (the
// destination, the registry, the Start-menu shortcuts) and, in the
// sanitizer build, neither crash nor leak.
//
// A failing seed is printed; DISC_MONKEY_SEED=<seed> replays it (every
// case then uses that seed), and DISC_MONKEY_KEEP=1 keeps the script, the
// program's output and the shots in the build directory.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support_install.h"

namespace {

using namespace install_test;

constexpr int STATUS_INSTALLED = 0;
constexpr int STATUS_LEFT = 2;
constexpr int TIMED_OUT = 124; // timeout(1)'s status when the limit struck
constexpr int EVENTS = 10000;
// The events go in parts, each closed by a screenshot: the shots written
// tell how far the script got before the program ended.
constexpr int PARTS = 20;
// Virtual time without input after which the headless device gives up on
// the program: the script's last commands must have ended it long before.
constexpr int IDLE_MS = 20000;
// Wall-clock limit of one run: far above what a run takes in the sanitizer
// build, far below the suite's own time-out.
constexpr const char* TIME_LIMIT_S = "120";

constexpr int SCREEN_W = 640, SCREEN_H = 480;
// Where the install panel stands on the sample disc (four types, so every
// control is there: lists, arrows, edit box, Exit and Next): clicks land
// there more often than elsewhere.
constexpr int PANEL_LEFT = 90, PANEL_RIGHT = 549;
constexpr int PANEL_TOP = 40, PANEL_BOTTOM = 440;

// Keys a person might hit, by weight. The pause (Alt+P) is left out: it
// waits for Escape alone, so a monkey in it would only be waiting.
struct KeyChoice {
  std::string_view key;
  int weight;
};

constexpr std::array<KeyChoice, 23> NAMED_KEYS{{
    {"Tab", 30},      {"Shift+Tab", 30}, {"Up", 30},       {"Down", 30},  {"Left", 20},
    {"Right", 20},    {"Backspace", 30}, {"Delete", 20},   {"Home", 15},  {"End", 15},
    {"PageUp", 10},   {"PageDown", 10},  {"Space", 8},     {"Insert", 5}, {"Shift+Home", 5},
    {"Shift+End", 5}, {"Ctrl+A", 3},     {"Ctrl+Left", 3}, {"F1", 3},     {"Return", 4},
    {"Escape", 4},    {"Alt+X", 2},      {"Alt+F4", 2},
}};
// Characters typed one key at a time: a directory's letters and the
// characters Windows refuses in one.
constexpr std::string_view CHARACTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                                        "\\\\\\:.-_<>?*|\"/";

// What a run leaves out of its events so that they keep meeting the screen
// it aims at: on the panel the keys that leave it outright, during the
// copy the "y" that confirms a cancel (Escape there only asks). Those
// paths have their own tests; here the script's ending takes them.
struct Profile {
  std::vector<std::string_view> left_out;
  bool keeps(std::string_view key) const {
    for (const std::string_view k : left_out) {
      if (k == key) {
        return false;
      }
    }
    return true;
  }
};

class Monkey {
public:
  Monkey(std::uint64_t seed, Profile profile) : random_(seed), profile_(std::move(profile)) {
    for (const KeyChoice& k : NAMED_KEYS) {
      if (profile_.keeps(k.key)) {
        named_.push_back(k);
      }
    }
    for (const char c : CHARACTERS) {
      if (profile_.keeps(std::string_view(&c, 1))) {
        characters_ += c;
      }
    }
  }

  // `count` random events, one script line each (a click's press and its
  // release are two events, with or without a move between them).
  std::string events(int count) {
    std::string script;
    int named_total = 0;
    for (const KeyChoice& k : named_) {
      named_total += k.weight;
    }
    for (int i = 0; i < count; ++i) {
      const int kind = pick(100);
      if (kind < 35) {
        script += "key " + std::string(1, characters_[static_cast<std::size_t>(pick(characters_.size()))]);
      } else if (kind < 65) {
        int at = pick(named_total);
        std::size_t k = 0;
        while (at >= named_[k].weight) {
          at -= named_[k++].weight;
        }
        script += "key " + std::string(named_[k].key);
      } else if (kind < 75) {
        script += move_line();
      } else if (kind < 83) {
        script += button_line("press");
      } else if (kind < 91) {
        script += button_line("release");
      } else if (kind < 96) {
        script += "click " + point();
      } else {
        script += "wait " + std::to_string(1 + pick(40));
      }
      script += '\n';
    }
    return script;
  }

private:
  int pick(std::size_t n) {
    return static_cast<int>(std::uniform_int_distribution<std::size_t>(0, n - 1)(random_));
  }

  // Two thirds on the panel, the rest anywhere (and now and then off the
  // screen's edges).
  std::string point() {
    int x = 0, y = 0;
    if (pick(3) != 0) {
      x = PANEL_LEFT + pick(PANEL_RIGHT - PANEL_LEFT + 1);
      y = PANEL_TOP + pick(PANEL_BOTTOM - PANEL_TOP + 1);
    } else {
      x = pick(SCREEN_W + 40) - 20;
      y = pick(SCREEN_H + 40) - 20;
    }
    return std::to_string(x) + " " + std::to_string(y);
  }

  std::string move_line() { return "move " + point(); }

  std::string button_line(const char* verb) {
    const char* button = pick(6) == 0 ? " right" : " left";
    return (pick(2) == 0 ? move_line() + "\n" : std::string()) + verb + button;
  }

  std::mt19937_64 random_;
  Profile profile_;
  std::vector<KeyChoice> named_;
  std::string characters_;
};

// What ends the run from wherever the monkey left it: the buttons come up,
// then Escape (leaves the panel, asks to cancel the copy, closes a message
// or the pause, ends the closing screen) and "y" (cancels the copy when
// asked), enough times over to get through a message for every line of a
// file list whose destination could not be made.
std::string ending() {
  std::string script = "release left\nrelease right\nwait 100\n";
  for (int i = 0; i < 60; ++i) {
    script += "key Escape\nwait 50\nkey y\nwait 50\n";
  }
  return script;
}

// Kind ('d' for a directory), mode, size and modification time of every
// file and directory below `root` (following no links), by relative path.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& root) {
  Snapshot files;
  if (!fs::exists(root)) {
    return files;
  }
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    struct stat info {};
    if (lstat(it->path().c_str(), &info) != 0) {
      continue;
    }
    const std::string name = fs::relative(it->path(), root).generic_string();
    const char kind = S_ISDIR(info.st_mode) ? 'd' : S_ISLNK(info.st_mode) ? 'l' : 'f';
    files[name] = std::string(1, kind) + " " + std::to_string(info.st_mode) + " " +
                  std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
                  std::to_string(info.st_mtim.tv_nsec);
    if (S_ISLNK(info.st_mode)) {
      it.disable_recursion_pending();
    }
  }
  return files;
}

// The paths that appeared, went or changed between two snapshots.
std::vector<std::string> changes(const Snapshot& before, const Snapshot& after) {
  std::vector<std::string> changed;
  for (const auto& [name, state] : before) {
    const auto found = after.find(name);
    if (found == after.end() || found->second != state) {
      changed.push_back(name);
    }
  }
  for (const auto& [name, state] : after) {
    if (!before.contains(name)) {
      changed.push_back(name);
    }
  }
  return changed;
}

bool within(std::string_view path, std::string_view dir) {
  return path == dir || (path.starts_with(dir) && path.size() > dir.size() && path[dir.size()] == '/');
}

std::uint64_t seed_override() {
  const char* text = std::getenv("DISC_MONKEY_SEED");
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : 0;
}

enum class Start { panel, copy };

struct MonkeyCase {
  const char* name;
  Start start;
  std::uint64_t seed;
};

class GrinstallMonkey : public testing::TestWithParam<MonkeyCase> {
protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(built_disc() / "install.dat")) << "build the sample_disc target";
    fs::create_directories(work);
    // The prefix maps Z: to the host's root, as Wine does, and the panel
    // offers every fixed drive with room: a monkey that picks Z: would
    // install into the host's root. The machine keeps C: and D:.
    fs::remove(machine.prefix() / "dosdevices" / "z:");
  }

  // The prefix (every file), the disc and the test's other directories
  // but the one the script's shots go to.
  Snapshot everything() const {
    Snapshot all;
    for (const auto& [name, state] : snapshot(machine.root())) {
      if (!within(name, "shots")) {
        all["root/" + name] = state;
      }
    }
    for (const auto& [name, state] : snapshot(fs::canonical(built_disc()))) {
      all["disc/" + name] = state;
    }
    return all;
  }

  InstallMachine machine{built_disc()};
  fs::path work = std::getenv("DISC_MONKEY_KEEP") != nullptr ? fs::path(DISC_BUILD_DIR) / "monkey-shots"
                                                             : machine.root() / "shots";
};

// From the panel's first frame: the directory proposed is kept and the
// largest type chosen, Next, and the monkey meets the copy's first chunks.
constexpr std::string_view TO_THE_COPY = "wait 300\nkey Down\nwait 50\nkey Down\nwait 50\nkey Down\nwait 50\n"
                                         "key Tab\nwait 50\nkey Tab\nwait 50\nkey Return\nwait 20\n";

TEST_P(GrinstallMonkey, EndsByItselfAndWritesOnlyTheInstallation) {
  const MonkeyCase c = GetParam();
  const std::uint64_t seed = seed_override() != 0 ? seed_override() : c.seed;
  SCOPED_TRACE("seed " + std::to_string(seed) + " (replay: DISC_MONKEY_SEED=" + std::to_string(seed) + ")");

  std::string script = c.start == Start::copy ? std::string(TO_THE_COPY) : "wait 300\n";
  Monkey monkey(seed, c.start == Start::panel ? Profile{{"Escape", "Alt+X", "Alt+F4"}} : Profile{{"y", "Y"}});
  for (int part = 0; part < PARTS; ++part) {
    script += monkey.events(EVENTS / PARTS) + "shot " +
              (work / ("part" + std::to_string(part) + ".png")).string() + "\n";
  }
  script += ending();
  const fs::path script_file = std::getenv("DISC_MONKEY_KEEP") != nullptr
                                   ? fs::path(DISC_BUILD_DIR) / ("monkey-" + std::to_string(seed) + ".script")
                                   : machine.root() / "monkey.script";
  std::ofstream(script_file) << script;

  const Snapshot before = everything();
  const RunResult result =
      machine.run("/usr/bin/timeout",
                  {"-s", "KILL", TIME_LIMIT_S, (built_disc() / "grinstall.exe").string(),
                   "-script=" + script_file.string(), "-idle=" + std::to_string(IDLE_MS)},
                  0, {{"ASAN_OPTIONS", "abort_on_error=0:detect_leaks=1"}});
  const Snapshot after = everything();
  if (std::getenv("DISC_MONKEY_KEEP") != nullptr) {
    std::ofstream(fs::path(script_file).replace_extension(".out")) << result.output;
    if (fs::exists(machine.root() / "elsewhere" / "debug.log")) { // DEBUGACTIVE=log
      fs::copy_file(machine.root() / "elsewhere" / "debug.log",
                    fs::path(script_file).replace_extension(".log"), fs::copy_options::overwrite_existing);
    }
  }

  int played = 0;
  while (played < PARTS && fs::exists(work / ("part" + std::to_string(played) + ".png"))) {
    ++played;
  }
  std::printf("monkey: %d of %d events played, status %d\n", played * (EVENTS / PARTS), EVENTS,
              result.status);
  ASSERT_NE(result.status, TIMED_OUT) << "the installer did not end within " << TIME_LIMIT_S << " s\n"
                                      << result.output;
  EXPECT_TRUE(result.status == STATUS_INSTALLED || result.status == STATUS_LEFT)
      << "status " << result.status << ", signal " << result.signal << "\n"
      << result.output;
  for (const char* fault : {"Sanitizer", "runtime error:"}) {
    EXPECT_EQ(result.output.find(fault), std::string::npos) << result.output;
  }

  // The installation's places: the destination (the directory of the
  // uninstall log), the uninstaller in the Windows directory, the Start
  // menu's Programs folder, the registry's files, and the lock files the
  // machine keeps for named mutexes. A directory whose entries changed
  // because one of them was made below it changed too.
  const std::string prefix = "root/" + fs::relative(machine.prefix(), machine.root()).generic_string();
  const std::vector<std::string> changed = changes(before, after);
  std::vector<std::string> places = {prefix + "/system.reg", prefix + "/user.reg",
                                     prefix + "/.disc-suite/mutex", prefix + "/drive_c/windows/qvuninst.exe"};
  const fs::path programs = machine.programs_folder();
  ASSERT_FALSE(programs.empty());
  places.push_back("root/" + fs::relative(programs, machine.root()).generic_string());
  std::vector<std::string> destinations;
  for (const std::string& name : changed) {
    // (The drive's root holds the log only while it is being written.)
    if (name.starts_with(prefix + "/drive_c/") && name.ends_with("/uninst.log") &&
        name != prefix + "/drive_c/uninst.log") {
      destinations.push_back(name.substr(0, name.size() - 11));
      places.push_back(destinations.back());
    }
  }
  EXPECT_LE(destinations.size(), 1u);
  if (std::getenv("DISC_MONKEY_KEEP") != nullptr) {
    fs::copy_file(machine.prefix() / "system.reg", fs::path(script_file).replace_extension(".reg"),
                  fs::copy_options::overwrite_existing);
    std::ofstream changes_file(fs::path(script_file).replace_extension(".changes"));
    for (const std::string& name : changed) {
      changes_file << name << '\n';
    }
  }
  for (const std::string& name : changed) {
    bool allowed = false;
    for (const std::string& place : places) {
      allowed = allowed || within(name, place) ||
                (within(place, name) && name.size() < place.size() && after.contains(name) &&
                 after.at(name).starts_with('d'));
    }
    EXPECT_TRUE(allowed) << name << " changed";
  }
  if (result.status == STATUS_INSTALLED) {
    EXPECT_EQ(destinations.size(), 1u) << "installed, yet no destination holds the uninstall log";
  }
  if (result.status == STATUS_LEFT) {
    EXPECT_TRUE(destinations.empty())
        << "left without installing, yet " << destinations.front() << " holds a log";
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GrinstallMonkey,
                         testing::Values(MonkeyCase{"Panel1", Start::panel, 501},
                                         MonkeyCase{"Panel2", Start::panel, 513},
                                         MonkeyCase{"Panel3", Start::panel, 500},
                                         MonkeyCase{"Copy1", Start::copy, 513},
                                         MonkeyCase{"Copy2", Start::copy, 500}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
