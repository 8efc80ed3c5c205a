// The menu in a real window under Xvfb: the same pixels as the headless
// device for the same input, and the desktop's own pointer clicking its
// buttons.

#include <gtest/gtest.h>

#include <fstream>

#include "platform/png/png_file.h"
#include "support_autorun.h"
#include "support_screen.h"

namespace {

using namespace autorun_test;

// The system libraries behind SDL on X keep allocations until the process
// ends, which a leak check would count as this program's.
const char* const XVFB =
    "env ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 xvfb-run -a -s '-screen 0 1024x768x24' ";

bool have(const char* program) {
  return shell(std::string("command -v ") + program + " >/dev/null").status == 0;
}

TEST(MenuWindow, TheRealWindowShowsTheHeadlessPixels) {
  if (!have("xvfb-run")) {
    GTEST_SKIP() << "xvfb-run is not installed (Debian package xvfb); the real-window test cannot run";
  }
  MenuDisc m;
  m.members = standard_members();
  m.build();
  const std::string dir = m.prefix().host_dir();
  const std::string input = "move 30 30\npress\nmove 200 200\nrelease\nkey Tab\n";
  RunResult r = m.run(input + "shot " + dir + "/head.png\nkey Alt+F4\n");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(dir + "/head.png", {NORMAL, HIDDEN, DISABLED, FOCUS, NORMAL, HIDDEN});
  std::ofstream(dir + "/real.script") << input << "shot " << dir << "/real.png\nkey Alt+F4\n";
  r = shell("cd " + dir + " && " + XVFB + (m.disc() / "autorun.exe").string() + " -script=" + dir +
            "/real.script -display");
  ASSERT_EQ(r.status, 0) << r.output;
  expect_screen(dir + "/real.png", {NORMAL, HIDDEN, DISABLED, FOCUS, NORMAL, HIDDEN});
}

TEST(MenuWindow, TheDesktopPointerClicksInstallAndExit) {
  if (!have("xvfb-run") || !have("xdotool")) {
    GTEST_SKIP() << "xvfb-run or xdotool is not installed (Debian packages xvfb, xdotool)";
  }
  MenuDisc m;
  m.members = standard_members();
  m.build();
  // The window is in the middle of the screen: its client area's (30, 30)
  // is found through the window's own geometry.
  const std::string dir = m.prefix().host_dir();
  const RunResult r = shell("cd " + dir + " && AUTORUN_TEST_LOG=" + m.log_path().string() + " " + XVFB +
                            "sh -c 'timeout 60 " + (m.disc() / "autorun.exe").string() +
                            " & pid=$!; w=$(xdotool search --sync --name \"^Duskfen Menu$\" | head -1); "
                            "xdotool windowactivate --sync $w >/dev/null 2>&1; sleep 0.5; "
                            "xdotool mousemove --window $w 30 30 click 1; sleep 1.5; "
                            "xdotool mousemove --window $w 30 330 click 1; wait $pid'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(m.log_lines(1), "setup cwd=D:\\ args=\n") << r.output;
}

} // namespace
