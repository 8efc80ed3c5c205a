// The whole chain from the menu on the sample disc's programs: Install runs
// the real setup stub, which runs the installer (here a stand-in that starts
// the sample disc's grinstall unattended) and waits for it; the menu waits
// for setup, then shows Play, and Play starts the installed game.

#include <gtest/gtest.h>

#include <fstream>

#include "os/registry.h"
#include "support_autorun.h"
#include "support_screen.h"

namespace {

using namespace autorun_test;

TEST(InstallChain, InstallThroughSetupAndGrinstallThenPlay) {
  const fs::path sample = fs::path(DISC_BUILD_DIR) / "disc";
  if (!fs::exists(sample / "grinstall.exe") || !fs::exists(sample / "setup.exe")) {
    GTEST_SKIP() << "the sample disc with grinstall.exe is not built";
  }
  MenuDisc m;
  // The keys every Windows machine has; the installer adds its own below them.
  {
    os::RegKey key;
    bool created = false;
    ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::local_machine),
                                 "Software\\Microsoft\\Windows\\CurrentVersion", key, created),
              os::Error::none);
  }
  m.members = standard_members();
  m.build();
  fs::copy_file(sample / "setup.exe", m.disc() / "setup.exe", fs::copy_options::overwrite_existing);
  const fs::path installer = m.disc() / "grinstall.exe";
  std::ofstream(installer) << "#!/bin/sh\nexec '" << (sample / "grinstall.exe").string()
                           << "' -silent -type=small\n";
  fs::permissions(installer, fs::perms::owner_all, fs::perm_options::add);
  const std::string dir = m.prefix().host_dir();
  const RunResult r = m.run("click 30 30\nshot " + dir + "/installed.png\nclick 30 30\n");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(dir + "/installed.png", {HIDDEN, NORMAL, NORMAL, NORMAL, NORMAL, HIDDEN});
  // The installer's own App Paths entry names the directory the game ran in.
  os::reg_reset();
  os::RegKey key;
  ASSERT_EQ(os::reg_open_key(os::reg_root(os::Hive::local_machine),
                             "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\game.exe", key),
            os::Error::none);
  std::string path;
  ASSERT_EQ(os::reg_query_string(key, "Path", path), os::Error::none);
  EXPECT_FALSE(path.empty());
}

} // namespace
