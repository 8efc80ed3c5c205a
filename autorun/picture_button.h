// Picture buttons: owner-drawn push buttons that show one of four pictures
// (normal, selected while pressed, focus, disabled). A button is a child of
// the menu's window at a position in its client area; it takes the mouse
// and, with the keyboard focus, Space and Return.
#pragma once

#include <optional>

#include "autorun/picture.h"
#include "foundation/config.h"

// A button's size before (or without) its pictures.
inline constexpr int BUTTON_DEFAULT_WIDTH = 120;
inline constexpr int BUTTON_DEFAULT_HEIGHT = 40;

struct PictureButton {
  int id = 0;
  const char* section = "";
  bool created = false;
  int x = 0, y = 0;
  int width = BUTTON_DEFAULT_WIDTH;
  int height = BUTTON_DEFAULT_HEIGHT;
  bool visible = true;
  bool enabled = true;
  bool pictures_loaded = false; // the normal picture loaded
  std::optional<Picture> normal, selected, disabled, focus;
};

enum class ButtonLook { none, normal, selected, focus, disabled };

// Loads the looks named by the comma list [section] Button (normal, selected,
// disabled, focus) with load_archive_bitmap, each moved to the shared
// palette. true when every named picture loaded: the button then takes the
// size of its normal picture. Without a normal picture the button keeps no
// pictures at all.
bool button_load_pictures(PictureButton& button, const Config& settings, const std::uint8_t* palette);

// The picture a button shows in a state: selected first, then focus, then
// disabled, each only when the button has that picture; else normal; none
// without a normal picture.
ButtonLook button_look(const PictureButton& button, bool selected, bool focused);
const Picture* button_picture(const PictureButton& button, ButtonLook look);

// Whether (x, y) in client coordinates is on the button.
bool button_contains(const PictureButton& button, int x, int y);
