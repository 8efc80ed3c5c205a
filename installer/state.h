// The installer-wide state: one instance, shared by the installer's modules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "os/path.h"

// Paths and names hold at most this many characters (MAX_PATH less its NUL).
inline constexpr std::size_t INSTALLER_TEXT_MAX = os::MAX_PATH_LEN - 1;

// A colour as red, green and blue of 0..31 each.
struct Rgb5 {
  int r = 0;
  int g = 0;
  int b = 0;
  friend bool operator==(const Rgb5&, const Rgb5&) = default;
};

// What a screen reports to the sequence that runs it.
enum ScreenResult : int { SCREEN_RUNNING = 0, SCREEN_QUIT = 1, SCREEN_NOT_CREATED = 2, SCREEN_GO_ON = 3 };

struct InstallerState {
  std::string database_name = "install.dat"; // the archive, unless the command line names another
  std::string settings_name = "setup.ini";   // the settings file inside the archive
  std::string source_dir;                    // the program's directory once started: %srcdir%
  std::string dest_dir;                      // the chosen destination: %destdir%; empty until chosen
  bool install_done = false;                 // the screens ran to the end of the finished screen
  int screen_result = SCREEN_RUNNING;
  Rgb5 text_color{26, 26, 26};
  Rgb5 text_highlight_color{31, 31, 31};
  // The focus ring's highlight colour, handed to the focus ring when it
  // starts.
  Rgb5 control_highlight_color{31, 31, 11};
};

extern InstallerState installer;

// Back to the values a fresh run starts with.
void installer_state_reset();

// Stores `value` into one of the state's texts, cut to INSTALLER_TEXT_MAX
// characters as the fixed buffers of the file formats require.
void installer_set_text(std::string& field, std::string_view value);
