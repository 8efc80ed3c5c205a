// Buttons: rectangles of a window that turn mouse activity into event codes
// and callbacks. Each window keeps its own list (newest first); the window
// manager draws the buttons as part of the window, and the event loop asks
// win_process_input once per input cycle what the mouse just did.
#pragma once

#include <cstdint>

#include "platform/rect.h"

struct Window;
struct ButtonGroup;

using ButtonCallback = void (*)(int button_id, int code);
using ButtonRefusalCallback = void (*)(int button_id);

// Button flags.
constexpr unsigned BUTTON_TOGGLE = 0x1;
constexpr unsigned BUTTON_TOGGLE_ON_PRESS = 0x2;
constexpr unsigned BUTTON_NO_UNCHECK = 0x4;
constexpr unsigned BUTTON_DISABLED = 0x8;
constexpr unsigned BUTTON_DRAG_HANDLE = 0x10;
constexpr unsigned BUTTON_TRANSPARENT = 0x20;
constexpr unsigned BUTTON_PASS_CODE = 0x40;
constexpr unsigned BUTTON_CALLER_IMAGES = 0x10000;
constexpr unsigned BUTTON_CHECKED = 0x20000;
constexpr unsigned BUTTON_RADIO = 0x40000;
constexpr unsigned BUTTON_RIGHT = 0x80000;

constexpr int BUTTON_GROUP_COUNT = 64;
constexpr int BUTTON_GROUP_SIZE = 64;

struct Button {
  int id;
  unsigned flags;
  Rect rect; // window-relative, inclusive
  int enter_code, exit_code, down_code, up_code;
  int right_down_code, right_up_code;
  std::uint8_t* up_image;
  std::uint8_t* down_image;
  std::uint8_t* hover_image;
  std::uint8_t* disabled_up_image;
  std::uint8_t* disabled_down_image;
  std::uint8_t* disabled_hover_image;
  std::uint8_t* current_image;
  const std::uint8_t* mask; // one byte a pixel, 0 = not part of the button
  ButtonCallback enter_cb, exit_cb, down_cb, up_cb;
  ButtonCallback right_down_cb, right_up_cb;
  ButtonCallback press_sound, release_sound;
  ButtonGroup* group;
  Button* prev;
  Button* next;
};

struct ButtonGroup {
  int max_checked;
  int checked_count;
  ButtonRefusalCallback refusal_cb;
  int member_count; // 0: the group is free
  Button* members[BUTTON_GROUP_SIZE];
};

int button_create_image(int window, int x, int y, int width, int height, int enter_code, int exit_code,
                        int down_code, int up_code, std::uint8_t* up_image, std::uint8_t* down_image,
                        std::uint8_t* hover_image, unsigned flags);
int button_create_text(int window, int x, int y, int enter_code, int exit_code, int down_code, int up_code,
                       const char* label, unsigned flags);
int button_set_images(int id, std::uint8_t* up_image, std::uint8_t* down_image, std::uint8_t* hover_image,
                      int redraw);
int button_set_disabled_images(int id, std::uint8_t* up_image, std::uint8_t* down_image,
                               std::uint8_t* hover_image);
int button_set_callbacks(int id, ButtonCallback enter_cb, ButtonCallback exit_cb, ButtonCallback down_cb,
                         ButtonCallback up_cb);
int button_set_right_button(int id, int right_down_code, int right_up_code, ButtonCallback right_down_cb,
                            ButtonCallback right_up_cb);
int button_set_sound_hooks(int id, ButtonCallback press_sound, ButtonCallback release_sound);
int button_set_mask(int id, const std::uint8_t* mask);
Button* button_find(int id, Window** window);
int button_window(int id);
int button_last_window();
int button_delete(int id);
int button_enable(int id);
int button_disable(int id);
int button_is_on(int id);
int button_set_state(int id, int checked, int queue);
int button_press(int id);
int button_group_create(int count, const int* ids, int max_checked, ButtonRefusalCallback refusal_cb);
int button_group_make_radio(int count, const int* ids);

// One input cycle's mouse activity as an event code, or -1.
int win_process_input();

// For the window manager: copies the current images of the window's
// buttons (oldest first) clipped to the window-relative `clip` into the
// window's buffer; and frees every button of a window that is deleted.
void button_draw_all(Window& window, const Rect& clip);
void button_free_all(Window& window);
