// Buttons: creation of image and text buttons, their pictures and states,
// groups, and the operations callers use. What the mouse does to them is in
// button_input.cpp.
#include "winsys/button.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "foundation/memory.h"
#include "graphics/color.h"
#include "graphics/text.h"
#include "platform/blit.h"
#include "platform/input.h"
#include "winsys/button_state.h"
#include "winsys/rect_list.h"
#include "winsys/window_state.h"

namespace {

// A fixed pool of groups. A slot counts as free while its member_count is 0, so a group whose last
// member leaves through group_remove becomes reusable.
std::array<ButtonGroup, BUTTON_GROUP_COUNT> groups{};

// Drawing flags of the text buttons' label.
constexpr std::uint32_t LABEL_SHADOW = 0x10000;

// The lowest id from 1 that no button of any window uses.
int free_button_id() {
  // Walks every window in win_state.stack and every button in its list for each candidate id,
  // starting at 1. For example, with ids 1, 2 and 4 in use, ids 1 and 2 are found and 3 is
  // returned.
  for (int id = 1;; ++id) {
    bool used = false;
    for (int slot = 0; slot < win_state.count && !used; ++slot) {
      for (const Button* b = win_state.stack[static_cast<std::size_t>(slot)]->buttons; b != nullptr;
           b = b->next) {
        if (b->id == id) {
          used = true;
          break;
        }
      }
    }
    if (!used)
      return id;
  }
}

// Closes the gap left by the button: with members [A, B, C], removing B gives [A, C] and count 2.
// The freed tail slot is set to null, so entries past member_count stay null. The button's group
// pointer is cleared even when it was not found among the members.
void group_remove(Button& button) {
  ButtonGroup* group = button.group;
  if (group == nullptr)
    return;
  auto* end = group->members + group->member_count;
  auto* at = std::find(group->members, end, &button);
  if (at != end) {
    std::copy(at + 1, end, at);
    --group->member_count;
    group->members[group->member_count] = nullptr;
  }
  button.group = nullptr;
}

// Leaves the group first so no group keeps a pointer to freed memory. The three normal pictures
// are freed only when the button owns them, as text buttons do. The disabled pictures are never
// freed here.
void free_button(Button* button) {
  group_remove(*button);
  if ((button->flags & BUTTON_CALLER_IMAGES) == 0) {
    lib_free(button->up_image);
    lib_free(button->down_image);
    lib_free(button->hover_image);
  }
  lib_free(button);
}

// Refuses the button with -1 when the window is unknown or has no buffer, when a down or hover
// picture comes without an up one, or when the rectangle leaves the window. For example, x 100 and
// width 50 in a window 150 wide passes (150 > 150 is false) and gives rect.right 149. On failure
// the pictures are not taken over and stay with the caller.
int create_button(int window_id, int x, int y, int width, int height, int enter_code, int exit_code,
                  int down_code, int up_code, std::uint8_t* up_image, std::uint8_t* down_image,
                  std::uint8_t* hover_image, unsigned flags, bool caller_images) {
  Window* window = win_lookup(window_id);
  if (window == nullptr || window->buffer == nullptr)
    return -1;
  if (up_image == nullptr && (down_image != nullptr || hover_image != nullptr))
    return -1;
  // Sums in 64 bits: a position near the int range must not wrap round
  // and pass.
  if (x < 0 || y < 0 || width < 1 || height < 1 || static_cast<long long>(x) + width > window->width ||
      static_cast<long long>(y) + height > window->height)
    return -1;
  // Nothing has been linked yet, so a failed allocation leaves the window unchanged.
  auto* button = static_cast<Button*>(lib_malloc(sizeof(Button)));
  if (button == nullptr)
    return -1;
  // The toggle-only options are dropped from plain buttons. BUTTON_CALLER_IMAGES is always decided
  // by caller_images, whatever the caller put in flags.
  if ((flags & BUTTON_TOGGLE) == 0)
    flags &= ~(BUTTON_TOGGLE_ON_PRESS | BUTTON_NO_UNCHECK);
  // The id is chosen before the button is linked in, so the search does not see the new button
  // itself.
  if (caller_images)
    flags |= BUTTON_CALLER_IMAGES;
  else
    flags &= ~BUTTON_CALLER_IMAGES;
  *button = Button{.id = free_button_id(),
                   .flags = flags,
                   .rect = Rect{x, y, x + width - 1, y + height - 1},
                   .enter_code = enter_code,
                   .exit_code = exit_code,
                   .down_code = down_code,
                   .up_code = up_code,
                   .right_down_code = -1,
                   .right_up_code = -1,
                   .up_image = up_image,
                   .down_image = down_image,
                   .hover_image = hover_image,
                   .disabled_up_image = nullptr,
                   .disabled_down_image = nullptr,
                   .disabled_hover_image = nullptr,
                   .current_image = nullptr,
                   .mask = nullptr,
                   .enter_cb = nullptr,
                   .exit_cb = nullptr,
                   .down_cb = nullptr,
                   .up_cb = nullptr,
                   .right_down_cb = nullptr,
                   .right_up_cb = nullptr,
                   .press_sound = nullptr,
                   .release_sound = nullptr,
                   .group = nullptr,
                   .prev = nullptr,
                   .next = window->buttons};
  // New buttons go to the head of the window's list, so the list runs from newest to oldest.
  if (window->buttons != nullptr)
    window->buttons->prev = button;
  window->buttons = button;
  // Copies the up picture into the window buffer only, without a screen refresh, so the caller
  // still has to redraw the window. With no up picture, current_image stays null.
  button_draw(*button, *window, up_image, false, nullptr, false);
  return button->id;
}

// One text button picture: the background, then the label and the two
// shaded boxes (light on `light_side` top-left), then the black outline.
void build_text_picture(std::uint8_t* picture, int width, int height, const Window& window, int tile_x,
                        int tile_y, bool brighten, int label_x, int label_y, const char* label,
                        std::uint8_t top_left, std::uint8_t bottom_right) {
  // The background is either the window's pattern tiled from the given offsets or a fill with the
  // window's resolved colour. An index outside 0..255 falls back to 0.
  if ((window.color & 0xFFFF) == COLOR_PATTERN && win_state.pattern != nullptr) {
    const BlitTexture texture{static_cast<std::int16_t>(win_state.pattern_width),
                              static_cast<std::int16_t>(win_state.pattern_height), win_state.pattern};
    blit_tile(picture, width, height, width, texture, tile_x, tile_y);
  } else {
    const int index = win_resolve_color(window.color);
    blit_fill(picture, width, height, width,
              static_cast<std::uint8_t>(index >= 0 && index < 256 ? index : 0));
  }
  if (brighten)
    blit_brighten(picture, width, height, width);
  // The low byte is the palette index of COLOR_SYS_4, and LABEL_SHADOW sits in bit 16, above the
  // index byte.
  const std::uint32_t text_color =
      static_cast<std::uint32_t>(win_resolve_color(COLOR_SYS_4) & 0xFF) | LABEL_SHADOW;
  font_draw_text(picture + static_cast<std::ptrdiff_t>(label_y) * width + label_x, label, width - label_x,
                 width, text_color);
  // The bevels are drawn at insets 2 and then 1, and the black outline last, so the outline covers
  // the outermost row and column.
  blit_bevel_frame(picture, width, 2, 2, width - 3, height - 3, top_left, bottom_right);
  blit_bevel_frame(picture, width, 1, 1, width - 2, height - 2, top_left, bottom_right);
  blit_frame(picture, width, 0, 0, width - 1, height - 1, color_table[0]);
}

} // namespace

// Searches the windows in stack order and returns the first button with this id. The window is
// reported only when the caller passes a place for it.
Button* button_find(int id, Window** window) {
  if (!win_state.initialised)
    return nullptr;
  for (int slot = 0; slot < win_state.count; ++slot) {
    Window* w = win_state.stack[static_cast<std::size_t>(slot)];
    for (Button* b = w->buttons; b != nullptr; b = b->next) {
      if (b->id == id) {
        if (window != nullptr)
          *window = w;
        return b;
      }
    }
  }
  return nullptr;
}

// Image buttons keep pointers to the caller's pictures (caller_images true), so the caller must
// keep them alive and free them.
int button_create_image(int window, int x, int y, int width, int height, int enter_code, int exit_code,
                        int down_code, int up_code, std::uint8_t* up_image, std::uint8_t* down_image,
                        std::uint8_t* hover_image, unsigned flags) {
  return create_button(window, x, y, width, height, enter_code, exit_code, down_code, up_code, up_image,
                       down_image, hover_image, flags, true);
}

int button_create_text(int window_id, int x, int y, int enter_code, int exit_code, int down_code, int up_code,
                       const char* label, unsigned flags) {
  Window* window = win_lookup(window_id);
  if (window == nullptr || window->buffer == nullptr || label == nullptr)
    return -1;
  // For example, a label 20 pixels wide with a 14-pixel line gives a picture of 36 x 20.
  const int width = font_text_width(label) + 16;
  const int height = font_line_height() + 6;
  if (x < 0 || y < 0 || static_cast<long long>(x) + width > window->width ||
      static_cast<long long>(y) + height > window->height)
    return -1;
  const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
  auto* up = static_cast<std::uint8_t*>(lib_malloc(size));
  auto* down = static_cast<std::uint8_t*>(lib_malloc(size));
  if (up == nullptr || down == nullptr) {
    lib_free(up);
    lib_free(down);
    return -1;
  }
  const auto light = static_cast<std::uint8_t>(win_resolve_color(COLOR_SYS_2) & 0xFF);
  const auto dark = static_cast<std::uint8_t>(win_resolve_color(COLOR_SYS_3) & 0xFF);
  // The down picture moves the label one pixel right and down (9, 4 instead of 8, 3), swaps the
  // bevel colours and skips the brightening. This gives a pressed look without a hover picture.
  build_text_picture(up, width, height, *window, x + window->pattern_x + 1, y + window->pattern_y + 1, true,
                     8, 3, label, light, dark);
  build_text_picture(down, width, height, *window, x + window->pattern_x, y + window->pattern_y, false, 9, 4,
                     label, dark, light);
  const int id = create_button(window_id, x, y, width, height, enter_code, exit_code, down_code, up_code, up,
                               down, nullptr, flags, false);
  // create_button does not take over the pictures when it fails, so they are freed here.
  if (id < 0) {
    lib_free(up);
    lib_free(down);
  }
  return id;
}

// Only buttons with caller pictures can change them. The old pictures are not freed.
int button_set_images(int id, std::uint8_t* up_image, std::uint8_t* down_image, std::uint8_t* hover_image,
                      int redraw) {
  Window* window = nullptr;
  Button* b = button_find(id, &window);
  if (b == nullptr || (b->flags & BUTTON_CALLER_IMAGES) == 0)
    return -1;
  if (up_image == nullptr && (down_image != nullptr || hover_image != nullptr))
    return -1;
  // Keeps the shown state: a button showing its down picture now shows the new down picture. A
  // current picture that matches none of the three stays as it was.
  if (b->current_image == b->up_image)
    b->current_image = up_image;
  else if (b->current_image == b->down_image)
    b->current_image = down_image;
  else if (b->current_image == b->hover_image)
    b->current_image = hover_image;
  b->up_image = up_image;
  b->down_image = down_image;
  b->hover_image = hover_image;
  button_draw(*b, *window, b->current_image, redraw != 0, nullptr, false);
  return 0;
}

int button_set_disabled_images(int id, std::uint8_t* up_image, std::uint8_t* down_image,
                               std::uint8_t* hover_image) {
  Button* b = button_find(id, nullptr);
  if (b == nullptr)
    return -1;
  // Stored without drawing, and used from the next button_draw on.
  b->disabled_up_image = up_image;
  b->disabled_down_image = down_image;
  b->disabled_hover_image = hover_image;
  return 0;
}

int button_set_callbacks(int id, ButtonCallback enter_cb, ButtonCallback exit_cb, ButtonCallback down_cb,
                         ButtonCallback up_cb) {
  Button* b = button_find(id, nullptr);
  if (b == nullptr)
    return -1;
  b->enter_cb = enter_cb;
  b->exit_cb = exit_cb;
  b->down_cb = down_cb;
  b->up_cb = up_cb;
  return 0;
}

int button_set_right_button(int id, int right_down_code, int right_up_code, ButtonCallback right_down_cb,
                            ButtonCallback right_up_cb) {
  Button* b = button_find(id, nullptr);
  if (b == nullptr)
    return -1;
  b->right_down_code = right_down_code;
  b->right_up_code = right_up_code;
  b->right_down_cb = right_down_cb;
  b->right_up_cb = right_up_cb;
  // BUTTON_RIGHT is set exactly when a right-button code other than -1 or a right-button callback
  // is present.
  if (right_down_code != -1 || right_up_code != -1 || right_down_cb != nullptr || right_up_cb != nullptr)
    b->flags |= BUTTON_RIGHT;
  else
    b->flags &= ~BUTTON_RIGHT;
  return 0;
}

int button_set_sound_hooks(int id, ButtonCallback press_sound, ButtonCallback release_sound) {
  Button* b = button_find(id, nullptr);
  if (b == nullptr)
    return -1;
  b->press_sound = press_sound;
  b->release_sound = release_sound;
  return 0;
}

int button_set_mask(int id, const std::uint8_t* mask) {
  Button* b = button_find(id, nullptr);
  if (b == nullptr)
    return -1;
  b->mask = mask;
  return 0;
}

int button_window(int id) {
  Window* window = nullptr;
  return button_find(id, &window) != nullptr ? window->id : -1;
}

int button_delete(int id) {
  Window* window = nullptr;
  Button* b = button_find(id, &window);
  if (b == nullptr)
    return -1;
  // Unlinks the button from the doubly linked list. When it was the head, the window's list starts
  // at the next button.
  if (b->prev != nullptr)
    b->prev->next = b->next;
  else
    window->buttons = b->next;
  if (b->next != nullptr)
    b->next->prev = b->prev;
  // Paints the window colour over the button's area in the window.
  win_fill_rect(window->id, b->rect.left, b->rect.top, b->rect.right - b->rect.left + 1,
                b->rect.bottom - b->rect.top + 1, window->color);
  // The window's hover and pressed pointers must not keep the freed button.
  if (window->hover_button == b)
    window->hover_button = nullptr;
  if (window->pressed_button == b)
    window->pressed_button = nullptr;
  free_button(b);
  return 0;
}

void button_free_all(Window& window) {
  Button* b = window.buttons;
  // The list is detached and the hover and pressed pointers are cleared before any button is
  // freed.
  window.buttons = nullptr;
  window.hover_button = nullptr;
  window.pressed_button = nullptr;
  while (b != nullptr) {
    Button* next = b->next;
    free_button(b);
    b = next;
  }
}

int button_enable(int id) {
  Window* window = nullptr;
  Button* b = button_find(id, &window);
  if (b == nullptr)
    return -1;
  b->flags &= ~BUTTON_DISABLED;
  button_draw(*b, *window, b->current_image, true, nullptr, false);
  return 0;
}

int button_disable(int id) {
  Window* window = nullptr;
  Button* b = button_find(id, &window);
  if (b == nullptr)
    return -1;
  b->flags |= BUTTON_DISABLED;
  // button_draw swaps in the matching disabled picture. If that picture is null, nothing is drawn
  // and current_image is kept.
  button_draw(*b, *window, b->current_image, true, nullptr, false);
  // A hovered button that becomes disabled gets its exit code queued now, and hover is cleared so
  // no second exit follows.
  if (window->hover_button == b) {
    if (b->exit_code != -1)
      input_enqueue(b->exit_code);
    window->hover_button = nullptr;
  }
  return 0;
}

int button_is_on(int id) {
  const Button* b = button_find(id, nullptr);
  // Gives 1 only for a toggle whose checked flag is set. Unknown ids and plain buttons give 0.
  return b != nullptr && (b->flags & BUTTON_TOGGLE) != 0 && (b->flags & BUTTON_CHECKED) != 0 ? 1 : 0;
}

int button_set_state(int id, int checked, int queue) {
  Window* window = nullptr;
  Button* b = button_find(id, &window);
  if (b == nullptr || (b->flags & BUTTON_TOGGLE) == 0)
    return -1;
  // Asking for the state the button already has changes nothing and queues no code.
  int code = -1;
  const bool is_checked = (b->flags & BUTTON_CHECKED) != 0;
  if (checked != 0 && !is_checked) {
    // The flag is set before drawing and cleared before drawing because button_draw turns an up
    // picture into the down one while BUTTON_CHECKED is set.
    b->flags |= BUTTON_CHECKED;
    button_draw(*b, *window, b->down_image, true, nullptr, false);
    // The group's checked_count follows each change. No other member and no max_checked limit is
    // looked at here.
    if (b->group != nullptr)
      ++b->group->checked_count;
    code = b->down_code;
  } else if (checked == 0 && is_checked) {
    b->flags &= ~BUTTON_CHECKED;
    button_draw(*b, *window, b->up_image, true, nullptr, false);
    if (b->group != nullptr && b->group->checked_count > 0)
      --b->group->checked_count;
    code = b->up_code;
  }
  if (queue != 0 && code != -1)
    input_enqueue(code);
  return 0;
}

int button_press(int id) {
  Window* window = nullptr;
  Button* b = button_find(id, &window);
  if (b == nullptr)
    return -1;
  // The codes are read before the callback runs because the callback may delete the button. With
  // BUTTON_PASS_CODE the code is queued as well as passed to the callback.
  const int down_code = b->down_code;
  const int up_code = b->up_code;
  button_draw(*b, *window, b->down_image, true, nullptr, true);
  if (b->down_cb != nullptr) {
    const bool pass = (b->flags & BUTTON_PASS_CODE) != 0;
    b->down_cb(id, down_code);
    if (pass)
      input_enqueue(down_code);
  } else {
    input_enqueue(down_code);
  }
  // The callback may have deleted the button.
  b = button_find(id, &window);
  if (b == nullptr)
    return 0;
  // For a checked toggle, button_draw shows the down picture in place of up, so the toggle still
  // looks pressed. button_press never changes BUTTON_CHECKED.
  button_draw(*b, *window, b->up_image, true, nullptr, true);
  if (b->up_cb != nullptr) {
    const bool pass = (b->flags & BUTTON_PASS_CODE) != 0;
    b->up_cb(id, up_code);
    if (pass)
      input_enqueue(up_code);
  } else {
    input_enqueue(up_code);
  }
  return 0;
}

int button_group_create(int count, const int* ids, int max_checked, ButtonRefusalCallback refusal_cb) {
  // A count from 1 to BUTTON_GROUP_SIZE is required. The first free slot is taken.
  if (!win_state.initialised || count < 1 || count > BUTTON_GROUP_SIZE || ids == nullptr)
    return -1;
  ButtonGroup* group = nullptr;
  for (ButtonGroup& g : groups) {
    if (g.member_count == 0) {
      group = &g;
      break;
    }
  }
  if (group == nullptr)
    return -1;
  std::array<Button*, BUTTON_GROUP_SIZE> members{};
  int member_count = 0;
  // Every id is resolved before anything changes, so an unknown id fails with no group altered.
  // Repeated ids are kept once: {5, 5, 7} gives two members.
  for (int i = 0; i < count; ++i) {
    Button* b = button_find(ids[i], nullptr);
    if (b == nullptr)
      return -1;
    if (std::find(members.begin(), members.begin() + member_count, b) == members.begin() + member_count)
      members[static_cast<std::size_t>(member_count++)] = b;
  }
  *group = ButtonGroup{.max_checked = max_checked,
                       .checked_count = 0,
                       .refusal_cb = refusal_cb,
                       .member_count = 0,
                       .members = {}};
  for (int i = 0; i < member_count; ++i) {
    Button* b = members[static_cast<std::size_t>(i)];
    // A button belongs to one group at most: the new one.
    group_remove(*b);
    b->group = group;
    group->members[group->member_count++] = b;
    // The group starts with the count of members that are already checked.
    if ((b->flags & BUTTON_CHECKED) != 0)
      ++group->checked_count;
  }
  return 0;
}

int button_group_make_radio(int count, const int* ids) {
  if (button_group_create(count, ids, 1, nullptr) != 0)
    return -1;
  // Each id was just found by button_group_create, so button_find returns a button here.
  for (int i = 0; i < count; ++i)
    button_find(ids[i], nullptr)->flags |= BUTTON_RADIO;
  return 0;
}

// Picks the picture in this order: null means nothing is drawn; a clip without overlap means
// nothing is drawn; up becomes down for a checked button; a disabled button swaps to its disabled
// counterpart; an enabled button swaps back from a disabled one.
void button_draw(Button& button, Window& window, std::uint8_t* image, bool redraw, const Rect* clip,
                 bool sound) {
  if (image == nullptr)
    return;
  Rect area = button.rect;
  if (clip != nullptr && !rect_overlap(button.rect, *clip, &area))
    return;
  if (image == button.up_image && (button.flags & BUTTON_CHECKED) != 0)
    image = button.down_image;
  if ((button.flags & BUTTON_DISABLED) != 0) {
    if (image == button.up_image)
      image = button.disabled_up_image;
    else if (image == button.down_image)
      image = button.disabled_down_image;
    else if (image == button.hover_image)
      image = button.disabled_hover_image;
  } else {
    if (image == button.disabled_up_image)
      image = button.up_image;
    else if (image == button.disabled_down_image)
      image = button.down_image;
    else if (image == button.disabled_hover_image)
      image = button.hover_image;
  }
  // A missing disabled picture ends the call here, before current_image is touched.
  if (image == nullptr)
    return;
  const int pitch = button.rect.right - button.rect.left + 1;
  // Without redraw, only the clipped part is copied into the window buffer. For example, a button
  // with left 10 and top 20 clipped to start at (15, 22) reads from 2 * pitch + 5. Keyed copying
  // is used for BUTTON_TRANSPARENT.
  if (!redraw) {
    const std::uint8_t* source = image + static_cast<std::ptrdiff_t>(area.top - button.rect.top) * pitch +
                                 (area.left - button.rect.left);
    std::uint8_t* target = window.buffer + static_cast<std::ptrdiff_t>(area.top) * window.width + area.left;
    const int w = area.right - area.left + 1;
    const int h = area.bottom - area.top + 1;
    if ((button.flags & BUTTON_TRANSPARENT) != 0)
      blit_copy_keyed(source, w, h, pitch, target, window.width);
    else
      blit_copy(source, w, h, pitch, target, window.width);
  }
  // current_image is updated before win_refresh, so the refresh sees the new picture if it draws
  // buttons from current_image.
  std::uint8_t* const previous = button.current_image;
  button.current_image = image;
  const int id = button.id;
  if (redraw) {
    // The area is in window coordinates. Adding the window's left and top gives the screen
    // rectangle that is refreshed.
    const Rect on_screen{area.left + window.rect.left, area.top + window.rect.top,
                         area.right + window.rect.left, area.bottom + window.rect.top};
    win_refresh(window, on_screen, nullptr);
  }
  // A sound plays only when asked for and when the shown picture really changed. A down picture
  // plays the press sound, an up picture the release sound.
  if (sound && previous != image) {
    if (image == button.down_image && button.press_sound != nullptr)
      button.press_sound(id, button.down_code);
    else if (image == button.up_image && button.release_sound != nullptr)
      button.release_sound(id, button.up_code);
  }
}

void button_draw_all(Window& window, const Rect& clip) {
  // The list runs newest first, so drawing goes from the tail backwards and places newer buttons
  // over older ones where they overlap.
  Button* last = window.buttons;
  while (last != nullptr && last->next != nullptr)
    last = last->next;
  for (Button* b = last; b != nullptr; b = b->prev) {
    // Copies current_image exactly as stored. The checked and disabled choices were already made
    // when it was set.
    if (b->current_image == nullptr)
      continue;
    Rect area{};
    if (!rect_overlap(b->rect, clip, &area))
      continue;
    const int pitch = b->rect.right - b->rect.left + 1;
    const std::uint8_t* source = b->current_image +
                                 static_cast<std::ptrdiff_t>(area.top - b->rect.top) * pitch +
                                 (area.left - b->rect.left);
    std::uint8_t* target = window.buffer + static_cast<std::ptrdiff_t>(area.top) * window.width + area.left;
    const int w = area.right - area.left + 1;
    const int h = area.bottom - area.top + 1;
    if ((b->flags & BUTTON_TRANSPARENT) != 0)
      blit_copy_keyed(source, w, h, pitch, target, window.width);
    else
      blit_copy(source, w, h, pitch, target, window.width);
  }
}
