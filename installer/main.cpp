#include "installer/main.h"

#include <string>
#include <string_view>

#include "foundation/archive.h"
#include "foundation/debug.h"
#include "foundation/string_map.h"
#include "foundation/track_memory.h"
#include "installer/command_line.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/macros.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/text_colors.h"
#include "os/message_box.h"
#include "os/path.h"
#include "os/version.h"

namespace {

InstallerStages stages{};
bool display_started = false;
bool shortcuts_started = false;

// The directory part of the program's path, its last backslash included;
// empty when the path has none.
std::string_view program_directory(const char* program) {
  const std::string_view path = program ? program : "";
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// Everything after the archive and the settings are open. 1 when refused
// for missing rights.
int run_opened() {
  if (stages.set_title) {
    stages.set_title(strings_get("ProgramName"));
  }
  installer_set_text(installer.source_dir, os::dir_get_current());

  if (stages.shortcuts_start) {
    shortcuts_started = true;
    if (!stages.shortcuts_start()) {
      sys_message("%s", strings_get("ErrNoShortcuts"));
    }
  }

  if (!installer_has_rights()) {
    os::message_box(strings_get("NoAdminRights"), strings_get("ProgramName"), os::BOX_ICONERROR);
    installer_cleanup();
    return 1;
  }

  if (stages.display_start) {
    stages.display_start();
    display_started = true;
  }
  load_text_colors();
  if (display_started && stages.display_loading) {
    stages.display_loading();
  }

  if (load_install_types()) {
    if (display_started && stages.screens_prepare) {
      stages.screens_prepare();
    }
    installer_run_screens();
  }
  installer_cleanup();
  return 0;
}

} // namespace

void installer_set_stages(const InstallerStages* new_stages) {
  stages = new_stages ? *new_stages : InstallerStages{};
}

int installer_main(int argc, const char* const* argv) {
  installer_state_reset();
  if (!installer_parse_command_line(argc, argv)) {
    return 0;
  }

  const std::string start_dir = os::dir_get_current();
  const std::string_view program_dir = program_directory(argc > 0 ? argv[0] : nullptr);
  if (!program_dir.empty()) {
    os::dir_set_current(program_dir);
  }

  smap_set_allocator(track_map_allocate, track_map_reallocate, track_map_free);
  arc_set_allocator(track_archive_allocate, track_archive_strdup, track_archive_free);

  int result = 0;
  if (arc_open(installer.database_name.c_str(), nullptr, nullptr) < 0) {
    sys_message("Could not open database file '%s'!", installer.database_name.c_str());
  } else if (!settings_open(installer.settings_name.c_str())) {
    sys_message("Could not open settings file '%s'!", installer.settings_name.c_str());
    arc_close_all();
  } else {
    result = run_opened();
  }

  os::dir_set_current(start_dir);
  return result;
}

void installer_run_screens() {
  const char* background = settings_text("Install", "Background");
  dbg_print("Loading install background, %s...\n", background ? background : "");
  if (background != nullptr && background[0] != '\0' && stages.show_background) {
    stages.show_background(background);
  }

  // The sequence stops at the first screen that does not go on: after a
  // quit, and also when the install panel could not be shown, since the
  // installing screen needs the destination and the log the panel makes.
  // The finished screen only reports; an installation that reached it is
  // complete even when its window could not be shown.
  std::array<int, 3> results{SCREEN_QUIT, SCREEN_QUIT, SCREEN_QUIT};
  for (std::size_t i = 0; i < stages.screens.size(); ++i) {
    if (stages.screens[i] == nullptr) {
      return;
    }
    results[i] = stages.screens[i]();
    installer.screen_result = results[i];
    if (results[i] == SCREEN_QUIT || (i < 2 && results[i] != SCREEN_GO_ON)) {
      return;
    }
  }
  installer.install_done = true;
}

void installer_cleanup() {
  dbg_print("Cleaning up... ");
  if (shortcuts_started && stages.shortcuts_stop) {
    stages.shortcuts_stop();
  }
  shortcuts_started = false;
  if (display_started) {
    if (stages.screens_release) {
      stages.screens_release();
    }
    if (stages.display_stop) {
      stages.display_stop();
    }
    display_started = false;
    // Without the window system its boxes cannot show; what the End
    // programs report goes to the console from here on.
    front_end_use_console();
  }
  arc_close_all();
  dbg_print("done.\n");

  if (installer.install_done) {
    run_end_program("ConfigExe", true);
    run_end_program("Run", true);
    run_end_program("Run2", false);
  }
  settings_close();
  dbg_print("%d bytes of total memory still allocated.\n", track_get_total());
}

bool installer_has_rights() {
  os::VersionInfo version;
  if (os::version_get(version) && version.platform != os::Platform::nt) {
    return true;
  }
  return os::user_is_administrator();
}
