// The installer's run, from its command line to its End programs.
//
// installer_main reads the options, makes the program's own directory
// current, opens the archive and the settings from it, checks the user's
// rights, reads the install types, runs the screens, shuts down, and after
// a completed installation runs the End programs; then it makes the start
// directory current again.
//
// The full-screen parts of a run belong to the program that hosts the
// installer: it installs them as InstallerStages (and its front end,
// front_end.h) before calling installer_main. Every stage may be null; a
// run without stages has no window and no screens, so it reads and checks
// everything and ends without installing.
#pragma once

#include <array>

struct InstallerStages {
  // The window title; also creates the single-instance mutex it names.
  void (*set_title)(const char* program_name);
  // Starts the services behind shortcut creation; false shows the
  // [Strings] text ErrNoShortcuts and the run goes on. Stopped at cleanup.
  bool (*shortcuts_start)();
  void (*shortcuts_stop)();
  // Starts the full-screen window system and the main window with its
  // font. Ends the process itself (after its message) when it cannot.
  void (*display_start)();
  // After the text colours are read: text flags, the Loading2 text, the
  // cursor image.
  void (*display_loading)();
  // After the install types are read: drive lists, fonts, widgets.
  void (*screens_prepare)();
  // Shows the [Install] Background picture behind the screens.
  void (*show_background)(const char* picture);
  // Install panel, installing screen, finished screen; each returns a
  // ScreenResult (state.h).
  std::array<int (*)(), 3> screens;
  // Undoes screens_prepare and display_loading (drive lists, fonts,
  // widgets, cursor image); called only after display_start.
  void (*screens_release)();
  // Ends the window system and leaves the full-screen mode.
  void (*display_stop)();
};

// Installs the stages (copied) for the next runs; null removes them.
void installer_set_stages(const InstallerStages* stages);

// The whole run; argv[0] is the full Windows path of the program file.
// 0 normally, 1 when refused for missing administrator rights.
int installer_main(int argc, const char* const* argv);

// The screen sequence: the background, then the three screens until one
// quits. Sets install_done when the installation ran to its end.
void installer_run_screens();

// The shutdown; safe to call when the window system never started.
void installer_cleanup();

// Whether the user may install: always on the Windows 95 family, on
// Windows NT only as a member of the Administrators group.
bool installer_has_rights();
