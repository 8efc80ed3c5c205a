// The sample disc's menu art: the background (a fen at dusk under the
// game's title), the buttons in their four looks, drawn over the part of
// the background they cover so that their rounded corners blend in, and
// the icon. Positions here and in disc/autorun/AUTORUN.INI go together.
#pragma once

#include <array>
#include <string>

#include "tools/painting/canvas.h"

inline constexpr int BACKGROUND_WIDTH = 640;
inline constexpr int BACKGROUND_HEIGHT = 400;
inline constexpr int BUTTON_WIDTH = 176;
inline constexpr int BUTTON_HEIGHT = 44;
inline constexpr int ICON_SIZE = 32;

struct ButtonPlace {
  const char* stem; // file names: <stem>_N.BMP, _S, _D, _F
  const char* label;
  int x;
  int y;
};

// Install and Play share their place: the menu shows one of them.
inline constexpr std::array<ButtonPlace, 6> MENU_BUTTONS = {{
    {"INSTALL", "Install", 28, 30},
    {"PLAY", "Play", 28, 30},
    {"DIRECTX", "Install DirectX", 28, 90},
    {"README", "View readme", 28, 150},
    {"UNINST", "Uninstall", 28, 210},
    {"EXIT", "Exit", 28, 300},
}};

enum class ButtonLook { normal, selected, disabled, focus };
struct LookName {
  ButtonLook look;
  const char* suffix;
};
// In the order the settings list them: normal, selected, disabled, focus.
inline constexpr std::array<LookName, 4> BUTTON_LOOKS = {{
    {ButtonLook::normal, "_N"},
    {ButtonLook::selected, "_S"},
    {ButtonLook::disabled, "_D"},
    {ButtonLook::focus, "_F"},
}};

struct MenuFonts {
  std::string title;    // a bold serif
  std::string subtitle; // a serif
  std::string label;    // a bold sans-serif
  std::string small;    // a sans-serif
};

// False with `error` set when a font cannot be used.
bool paint_background(Canvas& art, const MenuFonts& fonts, std::string& error);
bool paint_button(Canvas& button, const Canvas& background, const ButtonPlace& place, ButtonLook look,
                  const MenuFonts& fonts, std::string& error);
// The icon, transparent outside its rounded square.
void paint_icon(Canvas& icon);
