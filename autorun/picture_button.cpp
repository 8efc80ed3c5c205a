/*
 * Loads up to four looks for a button from the database, each remapped to the shared palette. It
 * also picks which look to draw for a state and tests whether a point is on the button.
 * button_look and button_picture give a picture only after button_load_pictures has loaded one,
 * and that function sets the size button_contains tests against.
 */
#include "autorun/picture_button.h"

#include "foundation/config.h"

namespace {

std::optional<Picture> load_look(const char* name, const std::uint8_t* palette) {
  std::optional<Picture> picture = load_archive_bitmap(name);
  if (picture) {
    picture_map_to(*picture, palette);
  }
  return picture;
}

} // namespace

bool button_load_pictures(PictureButton& button, const Config& settings, const std::uint8_t* palette) {
  // Clearing every look first means a reload never keeps a picture from an earlier list.
  button.normal.reset();
  button.selected.reset();
  button.disabled.reset();
  button.focus.reset();
  int count = 0;
  char** parts = cfg_get_list(settings, button.section, "Button", count);
  bool all = false;
  if (count > 0) {
    button.normal = load_look(parts[0], palette);
    // Without a normal picture, the names after it are not loaded at all.
    if (button.normal) {
      all = true;
      std::optional<Picture>* rest[] = {&button.selected, &button.disabled, &button.focus};
      // Names past the fourth are ignored. Looks that the list does not name stay empty without
      // making all false.
      for (int i = 1; i < count && i <= 3; ++i) {
        *rest[i - 1] = load_look(parts[i], palette);
        all = all && rest[i - 1]->has_value();
      }
    }
  }
  if (parts != nullptr) {
    cfg_free_list(parts, count);
  }
  button.pictures_loaded = button.normal.has_value();
  // The size changes only when every named look loaded. After a partial load the old size stays,
  // even though pictures_loaded may be true.
  if (all) {
    button.width = button.normal->width;
    button.height = button.normal->height;
  }
  return all;
}

ButtonLook button_look(const PictureButton& button, bool selected, bool focused) {
  if (!button.normal) {
    return ButtonLook::none;
  }
  if (selected && button.selected) {
    return ButtonLook::selected;
  }
  if (focused && button.focus) {
    return ButtonLook::focus;
  }
  if (!button.enabled && button.disabled) {
    return ButtonLook::disabled;
  }
  return ButtonLook::normal;
}

const Picture* button_picture(const PictureButton& button, ButtonLook look) {
  switch (look) {
  case ButtonLook::normal:
    return &*button.normal;
  case ButtonLook::selected:
    return &*button.selected;
  case ButtonLook::focus:
    return &*button.focus;
  case ButtonLook::disabled:
    return &*button.disabled;
  case ButtonLook::none:
    break;
  }
  return nullptr;
}

bool button_contains(const PictureButton& button, int x, int y) {
  return x >= button.x && x < button.x + button.width && y >= button.y && y < button.y + button.height;
}
