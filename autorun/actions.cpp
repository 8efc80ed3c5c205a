/*
 * Carries out the menu's commands. autorun_command maps a button's ID to an action. Each action
 * reads its keys from the window's settings, shows messages through autorun_box (which marks the
 * window for redrawing) and starts programs through autorun_launch. Install first passes the
 * Windows checks and may hand over to the DirectX install; it then waits for setup to exit and
 * refreshes the buttons. Play and Uninstall find their programs through HKLM registry values named
 * by [Registry]. An action that ends the menu sets w.closing for the window's owner to read.
 */
#include "autorun/actions.h"

#include <cstdio>
#include <string>

#include "autorun/autorun_window.h"
#include "autorun/directx.h"
#include "autorun/launch.h"
#include "autorun/windows_check.h"
#include "os/message_box.h"
#include "os/path.h"
#include "os/process.h"
#include "os/registry.h"
#include "os/version.h"

namespace {

constexpr const char* APP_PATHS = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr const char* UNINSTALL = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
// RegQueryValueEx buffers: the text and its terminator must fit.
constexpr std::size_t PLAY_PATH_BUFFER = 256;
constexpr std::size_t UNINSTALL_BUFFER = 260;

constexpr std::uint32_t ERROR_BOX = os::BOX_OK | os::BOX_ICONERROR;

int string_box(AutorunWindow& w, const char* key, const char* caption_key, std::uint32_t style) {
  return autorun_box(w, autorun_string(w, key), autorun_string(w, caption_key), style);
}

// The [General] Title caption of the Windows checks' boxes.
int title_box(AutorunWindow& w, const char* key) {
  const char* title = autorun_setting(w, "General", "Title");
  return autorun_box(w, autorun_string(w, key), title ? title : "", ERROR_BOX);
}

// Reads the string `value` of HKLM\<parent><name>. It fails when the key or value is missing, or
// when the text and its terminator would not fit `buffer`: with 256, a 255-character path passes
// and a 256-character one fails.
bool read_value(const char* parent, const char* name, const char* value, std::size_t buffer,
                std::string& out) {
  os::RegKey key;
  if (os::reg_open_key(os::reg_root(os::Hive::local_machine), std::string(parent) + name, key) !=
      os::Error::none) {
    return false;
  }
  return os::reg_query_string(key, value, out) == os::Error::none && out.size() < buffer;
}

// The part of a path before its last backslash; "" without one.
std::string before_last_backslash(std::string_view path) {
  const std::size_t slash = path.rfind('\\');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

bool windows_checks(AutorunWindow& w) {
  // Administrator rights are asked of the system only for os_class 4; every other class counts as
  // having them and is left to install_check to judge.
  const bool administrator = w.os_class != 4 || os::user_is_administrator();
  switch (install_check(w.os_class, w.nt_supported, os_service_pack_now(), administrator)) {
  case InstallCheck::pass:
    return true;
  case InstallCheck::invalid_os:
    title_box(w, "InvalidOS");
    break;
  case InstallCheck::need_nt_sp3:
    title_box(w, "NeedNTSP3");
    break;
  case InstallCheck::no_admin_rights:
    title_box(w, "NoAdminRights");
    break;
  }
  return false;
}

void view_readme(AutorunWindow& w) {
  const char* viewer = autorun_setting(w, "ViewReadme", "Viewer");
  const char* file = autorun_setting(w, "ViewReadme", "TextFile");
  // The viewer and the file joined by a space, e.g. "notepad.exe readme.txt" from the defaults; a
  // missing value leaves its side empty.
  const std::string command = std::string(viewer ? viewer : "") + " " + (file ? file : "");
  autorun_launch(w, {}, command, {}, nullptr);
}

void uninstall(AutorunWindow& w) {
  const char* title = autorun_setting(w, "Registry", "Title");
  if (title == nullptr) {
    autorun_box(w, "Couldn't find title in [Registry] section of AUTORUN.INI in database.", "Error",
                ERROR_BOX);
    return;
  }
  std::string command;
  // The menu closes only when the uninstall command was read and launched. A missing value, one
  // too long for the buffer, or a failed launch all end in the ErrRegUninstall box.
  if (read_value(UNINSTALL, title, "UninstallString", UNINSTALL_BUFFER, command) &&
      autorun_launch(w, {}, command, {}, nullptr)) {
    w.closing = true;
    return;
  }
  string_box(w, "ErrRegUninstall", "ErrTitle", ERROR_BOX);
}

void extra(AutorunWindow& w) {
  const char* run = autorun_setting(w, "Extra", "Run");
  if (run == nullptr) {
    return;
  }
  const std::optional<std::string> full = os::path_full(run);
  std::string directory;
  if (full) {
    const std::size_t slash = full->rfind('\\');
    // The working directory keeps its trailing backslash, e.g. "D:\extra\run.exe" gives
    // "D:\extra\"; when the path cannot be resolved it stays empty.
    directory = slash == std::string::npos ? std::string() : full->substr(0, slash + 1);
  }
  autorun_launch(w, {}, run, directory, nullptr);
}

} // namespace

void autorun_restart_windows() {
  std::fprintf(stderr, "autorun: Windows was asked to restart; this machine is not restarted\n");
}

void autorun_install_directx(AutorunWindow& w) {
  const char* caption = "DXTitle";
  // Classes 1, 3 and 4 only show a box and stop; class 0 goes on only after Yes; any other class
  // goes straight to the confirmation.
  switch (w.os_class) {
  case 1:
    string_box(w, "DXNoWin32s", caption, ERROR_BOX);
    return;
  case 3:
    string_box(w, "DXNTTooOld", caption, ERROR_BOX);
    return;
  case 4:
    string_box(w, "DXNTInfo", caption, os::BOX_OK | os::BOX_ICONINFORMATION);
    return;
  case 0:
    if (string_box(w, "DXUnknownOSAsk", caption, os::BOX_YESNO | os::BOX_ICONWARNING) != os::ANSWER_YES) {
      return;
    }
    break;
  default:
    break;
  }
  if (string_box(w, "DXConfirm", "DXCaption", os::BOX_YESNO | os::BOX_ICONQUESTION) != os::ANSWER_YES) {
    return;
  }
  // A [InstallDX] Run program takes precedence over the setup library and runs in its own folder,
  // e.g. "dx\dxsetup.exe" in "dx"; it is not waited for.
  if (const char* run = autorun_setting(w, "InstallDX", "Run")) {
    autorun_launch(w, {}, run, before_last_backslash(run), nullptr);
    return;
  }
  if (w.setup_library.setup == nullptr) {
    return; // never called unbound: the button is disabled then
  }
  const char* directory = autorun_setting(w, "InstallDX", "Directory");
  const int result = w.setup_library.setup(&w, directory ? directory : "", DIRECTX_SETUP_FLAGS);
  // 0 is success and 1 asks for a restart; any other result shows its own [Strings] key, then a
  // second box about the incomplete install.
  if (result == 0) {
    string_box(w, "DXSuccess", "DXCaption", os::BOX_OK | os::BOX_ICONINFORMATION);
  } else if (result == 1) {
    if (string_box(w, "DXRestart", "DXCaption", os::BOX_YESNO | os::BOX_ICONQUESTION) == os::ANSWER_YES) {
      autorun_restart_windows();
    } else {
      string_box(w, "DXReboot", "DXCaption", os::BOX_OK | os::BOX_ICONWARNING);
    }
  } else {
    string_box(w, directx_result_key(result), "DXCaption", ERROR_BOX);
    string_box(w, "DXIncomplete", "DXCaption", ERROR_BOX);
  }
}

void autorun_install(AutorunWindow& w) {
  if (!windows_checks(w)) {
    return;
  }
  // DirectX is offered first only when its button exists, it is not yet installed, the class is 2
  // and an installer is available. Yes runs the DirectX install instead of setup, No goes on to
  // setup, and any other answer stops.
  if (w.dx_button_present && !w.dx_installed && w.os_class == 2 && w.dx_available) {
    const int answer = string_box(w, "DxQuestion", "DxTitle", os::BOX_YESNOCANCEL | os::BOX_ICONQUESTION);
    if (answer == os::ANSWER_YES) {
      autorun_install_directx(w);
      return;
    }
    if (answer != os::ANSWER_NO) {
      return;
    }
  }
  const char* run = autorun_setting(w, "Install", "Run");
  os::Process setup;
  // Setup is waited for so the buttons are refreshed against the registry state it leaves; a
  // failed launch leaves them as they were.
  if (autorun_launch(w, {}, run ? run : "", {}, &setup)) {
    os::process_wait(setup);
    autorun_refresh_buttons(w);
  }
}

void autorun_play(AutorunWindow& w, bool second) {
  const char* executable = autorun_setting(w, "Registry", "Executable");
  if (executable == nullptr) {
    autorun_box(w, "Could not find \"Executable\" in the [Registry] section of the AUTORUN.DAT",
                "Internal Error", ERROR_BOX);
    return;
  }
  const char* section = second ? "Play2" : "Play";
  std::string path;
  if (read_value(APP_PATHS, executable, "Path", PLAY_PATH_BUFFER, path)) {
    // The optional Ereg program runs from the game's folder and is waited for before the game
    // starts. For example, path "C:\Game" with Ereg "reg\ereg.exe" runs "C:\Game\reg\ereg.exe" in
    // "C:\Game\reg".
    if (const char* ereg = autorun_setting(w, section, "Ereg")) {
      const std::string command = path + "\\" + ereg;
      os::Process registration;
      if (autorun_launch(w, {}, command, before_last_backslash(command), &registration)) {
        os::process_wait(registration);
      }
    }
    // Play starts the registered executable itself; Play 2 starts [Play2] Run from the same
    // folder. Any missing piece or failed launch shows ErrRegPath.
    const char* program = second ? autorun_setting(w, "Play2", "Run") : executable;
    if (program != nullptr && autorun_launch(w, {}, path + "\\" + program, path, nullptr)) {
      w.closing = true;
      return;
    }
  }
  string_box(w, "ErrRegPath", "ErrTitle", ERROR_BOX);
}

void autorun_command(AutorunWindow& w, int id) {
  switch (id) {
  case ID_INSTALL:
    autorun_install(w);
    break;
  case ID_PLAY:
    autorun_play(w, false);
    break;
  case ID_INSTALL_DX:
    autorun_install_directx(w);
    break;
  case ID_VIEW_README:
    view_readme(w);
    break;
  case ID_UNINSTALL:
    uninstall(w);
    break;
  case ID_EXIT:
    w.closing = true;
    break;
  case ID_EXTRA:
    extra(w);
    break;
  case ID_PLAY2:
    autorun_play(w, true);
    break;
  default:
    break;
  }
}
