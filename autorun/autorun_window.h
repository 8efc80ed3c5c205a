// The menu's window: its state from creation to destruction, the buttons'
// installed or not-installed states, and what it shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "autorun/directx.h"
#include "autorun/options.h"
#include "autorun/picture.h"
#include "autorun/picture_button.h"
#include "foundation/config.h"

// Command IDs of the buttons.
inline constexpr int ID_INSTALL = 1000;
inline constexpr int ID_PLAY = 1001;
inline constexpr int ID_INSTALL_DX = 1002;
inline constexpr int ID_VIEW_README = 1003;
inline constexpr int ID_UNINSTALL = 1004;
inline constexpr int ID_EXIT = 1005;
inline constexpr int ID_EXTRA = 1006;
inline constexpr int ID_PLAY2 = 1007;

inline constexpr int BUTTON_COUNT = 8;

struct AutorunWindow {
  std::string saved_directory;
  AutorunOptions options;
  Config settings{};
  bool have_settings = false;
  std::optional<Picture> background; // its palette is the shared palette
  std::optional<Icon> icon;
  std::string title;
  int os_class = 0;
  bool dx_button_present = false;
  bool dx_available = false;
  bool dx_installed = false;
  bool nt_supported = false;
  DirectXLibrary setup_library;
  std::vector<std::uint8_t> sound; // kept while it may play
  // In creation order: Install, Play, Uninstall, Exit, View readme,
  // Install DirectX, Extra, Play 2.
  std::array<PictureButton, BUTTON_COUNT> buttons;

  // Input state of the window.
  int focus = -1;        // index of the button with the keyboard focus
  int captured = -1;     // button the left mouse button went down on
  bool key_held = false; // Space went down on the focused button
  int pointer_x = 0, pointer_y = 0;
  bool closing = false;
  bool dirty = true; // the frame must be drawn again
};

// Window creation with everything it loads; false after the message that
// says why (the program then ends). `items` is the argument list after the
// program name.
bool autorun_window_create(AutorunWindow& window, int count, const char* const* items);
// Frees what the window holds and restores the saved current directory.
void autorun_window_destroy(AutorunWindow& window);

// The installed test and the buttons' states that follow from it.
void autorun_refresh_buttons(AutorunWindow& window);
// Whether HKLM App Paths\<Executable> has a "Path" value.
bool autorun_installed(const char* executable);

PictureButton* autorun_button(AutorunWindow& window, int id);

// The frame as the window shows it: the background with the visible
// buttons in their looks; `pixels` holds width x height indices.
void autorun_draw(const AutorunWindow& window, std::vector<std::uint8_t>& pixels);

// A [Strings] text ("" when the key is missing), a settings value (null
// when missing), and a message box owned by the window.
std::string autorun_string(const AutorunWindow& window, const char* key);
const char* autorun_setting(const AutorunWindow& window, const char* section, const char* key);
int autorun_box(AutorunWindow& window, std::string_view text, std::string_view caption, std::uint32_t style);
