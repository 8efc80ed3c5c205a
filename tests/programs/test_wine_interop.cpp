// What grinstall writes, read by real Wine: a prefix made by Wine's own
// wineboot, the sample disc installed into it unattended at a destination
// with a letter beyond ASCII, and then Wine's reg.exe reads the App Paths
// entry and Wine's shell link object resolves the shortcut. Booting Wine
// takes a while: it is done once for the program.

#include <gtest/gtest.h>

#include <iconv.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "support_install.h"

namespace {

using namespace install_test;

constexpr const char* APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe";
// "C:\GAMES\Café" as the shell gives it (UTF-8).
constexpr const char* DESTINATION_UTF8 = "C:\\GAMES\\Caf\xc3\xa9";

std::optional<std::string> on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    end = end == std::string::npos ? dirs.size() : end;
    const std::string candidate = dirs.substr(start, end - start) + "/" + name;
    if (end > start && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

// Text from code page 437 (what Wine's console programs write to a pipe
// under the C locale) as UTF-8.
std::string utf8_from_cp437(const std::string& text) {
  iconv_t cd = iconv_open("UTF-8", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv has no CP437";
    return {};
  }
  std::string in = text;
  std::string out(text.size() * 4, '\0');
  char* in_ptr = in.data();
  char* out_ptr = out.data();
  std::size_t in_left = in.size();
  std::size_t out_left = out.size();
  const std::size_t done = iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left);
  iconv_close(cd);
  EXPECT_NE(done, static_cast<std::size_t>(-1));
  out.resize(out.size() - out_left);
  return out;
}

class WineInterop : public testing::Test {
protected:
  static void SetUpTestSuite() {
    if (!on_path("wine") || !on_path("wineserver")) {
      skip_reason = "wine is not installed (scripts/deps.sh installs it)";
      return;
    }
#ifdef DISC_WINE_LINK_TARGET
    helper = DISC_WINE_LINK_TARGET;
#else
    skip_reason = "the Windows helper needs x86_64-w64-mingw32-g++ (scripts/deps.sh installs it)";
    return;
#endif
    machine = std::make_unique<InstallMachine>(built_disc());
    // Wine makes the prefix its own (a prefix without .update-timestamp is
    // brought up to date), keeping what the machine already holds.
    ASSERT_EQ(wine("wineboot -u"), 0) << "wineboot failed";
    ASSERT_EQ(wine_status("wineserver -w"), 0);
    install = machine->run(built_disc() / "grinstall.exe",
                           {"-silent", "-type=small", std::string("-dir=") + DESTINATION_UTF8});
  }

  static void TearDownTestSuite() {
    if (machine) {
      wine_status("wineserver -k");
      machine.reset();
    }
  }

  void SetUp() override {
    if (!skip_reason.empty()) {
      GTEST_SKIP() << skip_reason;
    }
    ASSERT_EQ(install.status, 0) << install.output;
  }

  // Runs a Wine command line in the machine's prefix (C locale, no display,
  // no Mono or Gecko download, and a home of its own beside the prefix for
  // the menus and desktop files Wine writes there); its standard output, or
  // nullopt when it fails.
  static std::optional<std::string> wine_output(const std::string& command) {
    const std::string line = "env LC_ALL=C LANG=C DISPLAY= WAYLAND_DISPLAY= WINEDEBUG=-all "
                             "WINEDLLOVERRIDES='mscoree,mshtml=' HOME='" +
                             (machine->prefix().parent_path() / "home").string() + "' WINEPREFIX='" +
                             machine->prefix().string() + "' " + command + " 2>/dev/null";
    FILE* pipe = popen(line.c_str(), "r");
    if (pipe == nullptr) {
      return std::nullopt;
    }
    std::string out;
    std::array<char, 4096> buffer{};
    for (std::size_t got; (got = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) {
      out.append(buffer.data(), got);
    }
    const int status = pclose(pipe);
    if (status != 0) {
      ADD_FAILURE() << command << " ended with " << status << ":\n" << out;
      return std::nullopt;
    }
    return out;
  }
  static int wine_status(const std::string& command) {
    return wine_output(command) ? 0 : 1;
  }
  static int wine(const std::string& command) {
    return wine_status("wine " + command);
  }

  static inline std::unique_ptr<InstallMachine> machine;
  static inline RunResult install;
  static inline std::string helper;
  static inline std::string skip_reason;
};

// One test, so that ctest, which starts the program once per test, boots
// Wine once.
TEST_F(WineInterop, WinesRegAndShellReadWhatGrinstallWrote) {
  // reg.exe prints "    (Default)    REG_SZ    C:\GAMES\Café\game.exe".
  const std::optional<std::string> reg =
      wine_output("wine reg query 'HKLM\\" + std::string(APP_PATHS) + "' /ve");
  ASSERT_TRUE(reg);
  const std::string text = utf8_from_cp437(*reg);
  EXPECT_NE(text.find(std::string("REG_SZ    ") + DESTINATION_UTF8 + "\\game.exe\r\n"), std::string::npos)
      << text;

  const std::optional<std::string> programs = machine->query_string(
      os::Hive::current_user, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
      "Programs");
  ASSERT_TRUE(programs);
  const std::optional<std::string> link =
      wine_output("wine '" + helper + "' '" + *programs + "\\Quillvane\\Duskfen.lnk'");
  ASSERT_TRUE(link);
  EXPECT_EQ(*link, std::string(DESTINATION_UTF8) + "\\game.exe\n" + DESTINATION_UTF8 + "\n");
}

} // namespace
