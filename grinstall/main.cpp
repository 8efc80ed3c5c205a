// grinstall: the disc's installer. The start-up guards against a second
// copy, checks the Windows version, builds the argument list from the
// command line and runs the installer with the program's full path first.
//
// Without -silent the installer runs on the full screen (installer/
// full_screen.h) on the device the options choose (platform/devices:
// the real display by default, -window for a window, -script=FILE
// headless); with -silent it installs without screens (unattended.h).
// Exit status: 0 installed (or a start-up refusal of the full-screen
// program, which ends quietly with 0 as Windows programs of its kind do),
// 1 refused or failed (also an installation that showed an error on the
// way), 2 cancelled or left without installing.

#include <cstdio>
#include <string>
#include <vector>

#include "grinstall/arg_list.h"
#include "grinstall/unattended.h"
#include "grinstall/unattended_options.h"
#include "installer/front_end.h"
#include "installer/full_screen.h"
#include "installer/main.h"
#include "installer/state.h"
#include "os/console.h"
#include "os/error.h"
#include "os/machine.h"
#include "os/message_box.h"
#include "os/mutex.h"
#include "os/path.h"
#include "os/version.h"
#include "platform/devices/devices.h"
#include "platform/startup_mutex.h"
#include "winsys/window_manager.h"

namespace {

constexpr const char* STARTUP_MUTEX_NAME = "KRT95MUTEX";
constexpr int REFUSED_QUIETLY = 0;

// Windows 95 and Windows NT 4.0 or later. A version that cannot be read
// lets the program run.
bool os_version_check() {
  os::VersionInfo version;
  if (!os::version_get(version)) {
    return true;
  }
  const bool too_old =
      version.platform == os::Platform::win32s || (version.platform == os::Platform::nt && version.major < 4);
  if (too_old) {
    os::message_box("This program requires Windows 95 or Windows NT version 4.0 or greater.",
                    "Wrong Windows Version", os::BOX_ICONERROR);
  }
  return !too_old;
}

// A crash ends the program, but not before the console is left tidy and
// the display given back; the crash then takes its usual course (core
// dump, status).
void on_fatal() {
  unattended_emergency_stop();
  win_stop();
}

// The installer on the full screen. The window system takes the start-up
// mutex over when it starts and guards the run with its title mutex.
int full_screen_run(const std::vector<std::string>& args, os::Mutex& startup_mutex) {
  std::vector<const char*> items;
  for (std::size_t i = 1; i < args.size(); ++i) {
    items.push_back(args[i].c_str());
  }
  if (devices_start(static_cast<int>(items.size()), items.data()) != 0) {
    return UNATTENDED_FAILED;
  }
  std::vector<const char*> installer_argv;
  for (const std::string& arg : args) {
    installer_argv.push_back(arg.c_str());
  }
  app_set_startup_mutex(&startup_mutex);
  installer_set_stages(&full_screen_stages());
  const int refused = installer_main(static_cast<int>(installer_argv.size()), installer_argv.data());
  installer_set_stages(nullptr);
  app_set_startup_mutex(nullptr);
  devices_stop();
  if (refused != 0) {
    return UNATTENDED_FAILED;
  }
  if (!installer.install_done) {
    return UNATTENDED_CANCELLED;
  }
  // The player has seen the messages; a script that started the run learns
  // from the status that the installation is not whole.
  return front_end_failures() > 0 ? UNATTENDED_FAILED : UNATTENDED_COMPLETED;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args =
      arg_list_build(os::program_path(), command_line_from_argv(argc, argv));
  const UnattendedOptions options = unattended_options_parse(args);
  // A script must not read a refusal as success: an unattended run that
  // cannot start says why and fails.
  const int refused = options.silent && !options.help ? UNATTENDED_FAILED : REFUSED_QUIETLY;

  if (os::machine_start() != 0) {
    std::fprintf(stderr, "grinstall: the Windows machine cannot be used: %s\n",
                 os::last_error_text().c_str());
    return UNATTENDED_FAILED;
  }
  os::Mutex startup_mutex;
  if (os::mutex_create(STARTUP_MUTEX_NAME, startup_mutex) != 0 || startup_mutex.already_exists) {
    os::mutex_close(startup_mutex);
    if (refused != REFUSED_QUIETLY) {
      std::fprintf(stderr, "grinstall: another copy of the installer is running.\n");
    }
    return refused;
  }
  if (!os_version_check()) {
    os::mutex_close(startup_mutex);
    return refused;
  }
  os::fatal_handler_set(on_fatal);

  if (options.help) {
    std::fputs(unattended_help_text(), stdout);
    std::vector<const char*> installer_argv;
    for (const std::string& arg : args) {
      installer_argv.push_back(arg.c_str());
    }
    installer_main(static_cast<int>(installer_argv.size()), installer_argv.data());
    os::mutex_close(startup_mutex);
    return 0;
  }
  if (!options.silent) {
    const int status = full_screen_run(args, startup_mutex);
    os::mutex_close(startup_mutex);
    return status;
  }
  const UnattendedStatus status = unattended_run(options, args, startup_mutex);
  os::mutex_close(startup_mutex);
  return status;
}
