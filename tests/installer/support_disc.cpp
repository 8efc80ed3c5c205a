/*
 * DiscTest builds a throw-away TempPrefix machine with a disc directory mapped as E:. It resets
 * installer state and front end, then installs a presenter that records every system message box
 * in the static boxes list and answers OK. TearDown closes settings and archives, restores the
 * console front end and the default presenter, and drops the machine last. write_archive groups
 * in-memory members by directory into a PackPlan. open_settings packs install.dat with it and
 * opens archive and settings the way the installer does.
 */
#include "installer/support_disc.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/archive.h"
#include "installer/front_end.h"
#include "installer/main.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/support_console.h"
#include "os/machine.h"
#include "os/message_box.h"
#include "os/message_box_presenter.h"
#include "os/path.h"
#include "os/registry.h"
#include "tools/packing/archive_writer.h"

namespace fs = std::filesystem;

namespace test_support {

// Static, so the capture-less presenter lambda can reach it.
std::vector<std::string> DiscTest::boxes;

void DiscTest::SetUp() {
  machine_.emplace();
  prefix_ = machine_->prefix();
  disc_dir_ = machine_->root() + "/disc";
  // The disc directory must exist before it is mapped as drive E:.
  make_host_dirs(disc_dir_);
  machine_->map_drive('e', disc_dir_);

  installer_state_reset();
  installer_set_stages(nullptr);
  front_end_use_console();
  // console_reset runs after the console front end is chosen, so the recording front end replaces
  // it.
  console_reset();
  boxes.clear();
  // The presenter shows nothing; it records "caption|text|style" and always answers OK.
  os::message_box_set_presenter([](std::string_view text, std::string_view caption, std::uint32_t style) {
    boxes.push_back(std::string(caption) + "|" + std::string(text) + "|" + std::to_string(style));
    return os::ANSWER_OK;
  });
}

// Undoes SetUp: what the installer opened is closed while the machine still exists, and the
// machine goes last.
void DiscTest::TearDown() {
  settings_close();
  arc_close_all();
  installer_set_stages(nullptr);
  console_reset();
  front_end_use_console();
  os::message_box_set_presenter(nullptr);
  machine_.reset();
}

void DiscTest::write_archive(const std::string& name,
                             const std::map<std::string, std::string>& members) const {
  // The root directory "." is always in the plan, even when no member lies in it.
  std::map<std::string, PackDirectory> directories{{".", PackDirectory{".", {}}}};
  for (const auto& [name, text] : members) {
    std::string path = name;
    for (char& ch : path) {
      // Names are upper-cased, so "lists\\a.lst" is packed like "LISTS\\A.LST".
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // Splits at the last backslash: "LISTS\\A.LST" gives directory "LISTS" and member "A.LST",
    // "A\\B\\C.TXT" gives "A\\B", and "SETUP.INI" falls into ".".
    const std::size_t slash = path.rfind('\\');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    PackDirectory& entry = directories[dir];
    // operator[] default-constructs new directories, so their key is set here.
    entry.key = dir;
    entry.members.push_back(PackMember{path.substr(slash == std::string::npos ? 0 : slash + 1), std::nullopt,
                                       std::vector<std::uint8_t>(text.begin(), text.end())});
  }
  PackPlan plan;
  // The std::map keeps directories in key order, so "." comes before any upper-case name.
  for (auto& [dir, entry] : directories) {
    plan.directories.push_back(std::move(entry));
  }
  // An empty result from archive_write is taken as success; any other text fails the test.
  ASSERT_EQ(archive_write(disc_dir_ + "/" + name, plan, PackOptions{}), "");
}

void DiscTest::open_settings(const std::map<std::string, std::string>& members, const char* settings) {
  // Closing first lets a repeated call rewrite install.dat and read the new settings.
  settings_close();
  arc_close_all();
  write_archive("install.dat", members);
  ASSERT_EQ(os::dir_set_current("E:\\"), 0);
  ASSERT_GE(arc_open("install.dat", nullptr, nullptr), 0);
  ASSERT_EQ(settings_open(settings), 1);
  installer.source_dir = "E:\\";
}

void DiscTest::set_windows(const char* version, bool administrator) const {
  os::RegKey key;
  bool created = false;
  // The key is created if missing; whether it was created is not checked.
  ASSERT_EQ(os::reg_create_key(os::reg_root(os::Hive::current_user), "Software\\Wine", key, created),
            os::Error::none);
  ASSERT_EQ(os::reg_set_string(key, "Version", version), os::Error::none);
  ASSERT_EQ(
      os::reg_create_key(os::reg_root(os::Hive::local_machine), "Software\\Wine\\DiscSuite", key, created),
      os::Error::none);
  ASSERT_EQ(os::reg_set_string(key, "Administrator", administrator ? "yes" : "no"), os::Error::none);
}

} // namespace test_support
