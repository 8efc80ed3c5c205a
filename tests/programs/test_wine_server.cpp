// grinstall against a real Wine server running for its prefix: the server
// owns the registry and would write its own copy back when it exits, so
// the installation is refused before anything is copied, and once the
// server has gone the same prefix installs.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support_install.h"

namespace {

using namespace install_test;

constexpr const char* APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe";

bool on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  const std::string dirs = path ? path : "";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    end = end == std::string::npos ? dirs.size() : end;
    if (end > start && access((dirs.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

// "server-<dev>-<ino>" of a directory, as Wine names its server directory.
std::string server_dir_name(const fs::path& prefix) {
  struct stat st {};
  EXPECT_EQ(stat(prefix.c_str(), &st), 0);
  char name[64];
  std::snprintf(name, sizeof name, "server-%llx-%llx", static_cast<unsigned long long>(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  return name;
}

// A wineserver for the machine's prefix, started persistent and always
// killed again, also when the test fails. WINEPREFIX and HOME are the
// test's own.
class WineServer {
public:
  explicit WineServer(const InstallMachine& machine)
      : env_("env WINEPREFIX='" + machine.prefix().string() + "' HOME='" +
             (machine.root() / "home").string() + "' WINEDEBUG=-all ") {
    fs::create_directories(machine.root() / "home");
    started_ = std::system((env_ + "wineserver -p").c_str()) == 0;
  }
  ~WineServer() { stop(); }
  WineServer(const WineServer&) = delete;
  WineServer& operator=(const WineServer&) = delete;

  bool started() const { return started_; }
  // Ends the server and waits until it has gone.
  void stop() {
    if (started_) {
      // -k reports failure when the server has already gone; either way
      // -w then returns once none is left.
      (void)!std::system((env_ + "wineserver -k >/dev/null 2>&1").c_str());
      (void)!std::system((env_ + "wineserver -w >/dev/null 2>&1").c_str());
      started_ = false;
    }
  }

private:
  std::string env_;
  bool started_ = false;
};

// The server directory of a running server: Debian's Wine names its parent
// (bare, a directory of /tmp) in the prefix's "wineserver" file, upstream
// Wine uses /tmp/.wine-<uid>. Waits until the server's socket is there.
fs::path wait_for_server_dir(const fs::path& prefix) {
  const std::string name = server_dir_name(prefix);
  for (int tries = 0; tries < 100; ++tries) {
    std::string parent = read_file(prefix / "wineserver");
    parent = parent.substr(0, parent.find('\n'));
    const fs::path debian = fs::path("/tmp") / parent / name;
    if (!parent.empty() && fs::exists(debian / "socket")) {
      return debian;
    }
    const fs::path upstream = fs::path("/tmp") / (".wine-" + std::to_string(getuid())) / name;
    if (fs::exists(upstream / "socket")) {
      return upstream;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

TEST(GrinstallWineServer, ARunningServerStopsTheInstallationBeforeTheCopy) {
  if (!on_path("wineserver")) {
    GTEST_SKIP() << "wineserver is not installed (scripts/deps.sh installs it)";
  }
  InstallMachine machine{built_disc()};
  WineServer server(machine);
  ASSERT_TRUE(server.started());
  const fs::path server_dir = wait_for_server_dir(machine.prefix());
  ASSERT_FALSE(server_dir.empty()) << "the Wine server did not come up";

  const std::string system_reg = read_file(machine.prefix() / "system.reg");
  const std::string user_reg = read_file(machine.prefix() / "user.reg");
  const Tree drive_c = read_tree(machine.prefix() / "drive_c");

  const RunResult refused = machine.run(built_disc() / "grinstall.exe", {"-silent", "-type=huge"});
  EXPECT_EQ(refused.status, 1) << refused.output;
  EXPECT_NE(refused.output.find("Wine is running for the prefix " + machine.prefix().string()),
            std::string::npos)
      << refused.output;
  EXPECT_NE(refused.output.find("wineserver -k"), std::string::npos) << refused.output;
  EXPECT_EQ(refused.output.find("Installing:"), std::string::npos) << refused.output;
  // Nothing copied, no log begun, no registry file touched.
  EXPECT_EQ(read_tree(machine.prefix() / "drive_c"), drive_c);
  EXPECT_EQ(read_file(machine.prefix() / "system.reg"), system_reg);
  EXPECT_EQ(read_file(machine.prefix() / "user.reg"), user_reg);

  // The server has gone; its lock file stays behind, unlocked, and does
  // not count as a running server.
  server.stop();
  EXPECT_TRUE(fs::exists(server_dir / "lock"));
  const RunResult installed = machine.run(built_disc() / "grinstall.exe", {"-silent", "-type=small"});
  ASSERT_EQ(installed.status, 0) << installed.output;
  EXPECT_EQ(machine.query_string(os::Hive::local_machine, APP_PATHS, "Path"), "C:\\QUILLVAN\\DUSKFEN");
}

} // namespace
