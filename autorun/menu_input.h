// The keyboard and the mouse on the menu's window, as a Windows dialog
// treats its push buttons: Tab and Shift+Tab, and the arrow keys, move the
// focus among the visible, enabled buttons in creation order (wrapping);
// Space pressed and released on the focused button, or Return, presses it;
// a left click presses the button it went down on if it also comes up over
// it, the button showing its selected look while the mouse button is held
// over it. Alt+F4 closes the window. Nothing has the focus until Tab, an
// arrow key or a click gives it.
#pragma once

#include <cstdint>

struct AutorunWindow;

// DirectInput key numbers the menu reacts to.
inline constexpr std::uint8_t KEY_ESC = 0x01;
inline constexpr std::uint8_t KEY_TAB = 0x0F;
inline constexpr std::uint8_t KEY_RETURN = 0x1C;
inline constexpr std::uint8_t KEY_LSHIFT = 0x2A;
inline constexpr std::uint8_t KEY_RSHIFT = 0x36;
inline constexpr std::uint8_t KEY_LALT = 0x38;
inline constexpr std::uint8_t KEY_SPACE = 0x39;
inline constexpr std::uint8_t KEY_F4 = 0x3E;
inline constexpr std::uint8_t KEY_PAD_ENTER = 0x9C;
inline constexpr std::uint8_t KEY_RALT = 0xB8;
inline constexpr std::uint8_t KEY_UP = 0xC8;
inline constexpr std::uint8_t KEY_LEFT = 0xCB;
inline constexpr std::uint8_t KEY_RIGHT = 0xCD;
inline constexpr std::uint8_t KEY_DOWN = 0xD0;

// Each returns the command ID of a pressed button, or 0.
int menu_key(AutorunWindow& window, std::uint8_t code, bool pressed);
// The pointer at (x, y) in the window with the buttons now (bit 0 left).
int menu_mouse(AutorunWindow& window, int x, int y, unsigned buttons);

// The button under (x, y) that takes input (created, visible, enabled; the
// last created on top), or -1.
int menu_button_at(const AutorunWindow& window, int x, int y);
