// Named buttons: the buttons of named windows. Each has a name unique in
// its window, owns its pictures and reports mouse activity by calling one
// callback with an event number instead of queueing event codes. Every
// operation acts on the current named window and finds buttons by name
// (ASCII case-insensitive).
#pragma once

#include <cstdint>

struct NamedWindow;

constexpr int NAMED_BUTTON_NAME_SIZE = 32; // at most 31 characters

// Events passed to a named button's callback.
enum NamedButtonEvent : int {
  NAMED_BUTTON_PRESS = 0,
  NAMED_BUTTON_RELEASE = 1,
  NAMED_BUTTON_ENTER = 2,
  NAMED_BUTTON_EXIT = 3,
};
// Events passed to its right callback.
enum NamedButtonRightEvent : int {
  NAMED_BUTTON_RIGHT_PRESS = 0,
  NAMED_BUTTON_RIGHT_RELEASE = 1,
};

using NamedButtonCallback = void (*)(int argument, int event);

struct NamedButton {
  int button; // id of the underlying Button
  int width;  // in window pixels
  int height;
  int x;
  int y;
  int state; // bit 0 set at creation
  unsigned flags;
  char name[NAMED_BUTTON_NAME_SIZE];
  // Hooks of a script interpreter: press, release, enter, exit, right
  // press, right release. Kept for the record's shape; nothing runs them.
  void* script_owner;
  void* procedures[6];
  std::uint8_t* down_picture; // width x height, owned
  std::uint8_t* up_picture;
  std::uint8_t* hover_picture; // only once a hover picture was set
  std::uint8_t* spare_picture; // further owned pointers, always empty here
  std::uint8_t* spare_data;
  std::uint8_t* spare_mask;
  NamedButtonCallback callback;
  NamedButtonCallback right_callback;
  int callback_arg;
  int right_callback_arg;
};

int named_button_add(const char* name, int x, int y, int width, int height, unsigned flags);
// Each picture may be null (left as it is); a source of another size is
// scaled to the button's size.
int named_button_set_pictures(const char* name, const std::uint8_t* down, const std::uint8_t* up,
                              const std::uint8_t* hover, int source_width, int source_height,
                              int source_pitch);
// The down picture's label is shifted by (2, 2).
int named_button_label(const char* name, const char* text);
int named_button_label_at(const char* name, const char* text, int down_x, int down_y, int up_x, int up_y);
int named_button_set_callback(const char* name, NamedButtonCallback callback, int argument);
int named_button_set_right_callback(const char* name, NamedButtonCallback callback, int argument);
int named_button_id(const char* name);
// Null deletes every named button of the current window.
int named_button_delete(const char* name);

// For the named-window layer: frees the named buttons of a window whose
// window (and with it its Buttons) is being deleted.
void named_button_free_all(NamedWindow& window);
