// The gallery: every control of the installer's toolkit on one screen, to
// try by hand or from a script. A named window holds aligned and wrapped
// text, two named buttons that open the message box and the question box,
// a scrolling list (mouse), a one-line edit box (keys), a status bar
// following the list, and value displays of the last answer and of the
// list's selection. Escape ends it.
#include "gallery.h"

#include <array>
#include <cstdio>
#include <string>

#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "winsys/dialog.h"
#include "winsys/list.h"
#include "winsys/named_button.h"
#include "winsys/named_window.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace {

constexpr int cube(int r, int g, int b) {
  return r * 36 + g * 6 + b;
}
constexpr int WHITE = cube(5, 5, 5);
constexpr int PANEL = cube(1, 1, 2);
constexpr int TITLE = cube(0, 2, 4);
constexpr int FIELD = cube(0, 0, 1);
constexpr int YELLOW = cube(5, 5, 0);

// What the buttons ask the loop to open (a box runs its own loop, so it
// is not opened inside the button's callback).
constexpr int LIST_ITEMS = 24;

enum class Open { nothing, message, question };
Open pending = Open::nothing;
int answer = -1; // the question box's last answer
int selected = -1;

void on_button(int argument, int event) {
  if (event == NAMED_BUTTON_RELEASE)
    pending = argument == 0 ? Open::message : Open::question;
}

// The status bar shows how far down the list the chosen item is.
void on_select(int index) {
  selected = index;
  status_bar_step("bar", static_cast<float>(index + 1) / LIST_ITEMS, __FILE__, __LINE__);
}

// A button face w x h: a bevelled grey (or green when pressed) box.
std::string face(int w, int h, bool down) {
  const int light = 216 + 36, dark = 216 + 12;
  std::string p(static_cast<std::size_t>(w * h), static_cast<char>(down ? cube(1, 3, 1) : 216 + 26));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) {
        const bool top_left = x == 0 || y == 0;
        p[static_cast<std::size_t>(y * w + x)] = static_cast<char>(top_left != down ? light : dark);
      }
  return p;
}

void add_button(const char* name, int x, int y, const char* label, int argument, std::string& up,
                std::string& down) {
  constexpr int W = 120, H = 28;
  up = face(W, H, false);
  down = face(W, H, true);
  named_button_add(name, x, y, W, H, 0);
  named_button_set_pictures(name, reinterpret_cast<const std::uint8_t*>(down.data()),
                            reinterpret_cast<const std::uint8_t*>(up.data()), nullptr, W, H, W);
  named_button_label(name, label);
  named_button_set_callback(name, on_button, argument);
}

void frame(int window, int x, int y, int w, int h, const char* caption) {
  win_bevel_frame(window, x, y, x + w - 1, y + h - 1, COLOR_SYS_3, COLOR_SYS_2);
  win_print_text(window, caption, 0, x + 6, y - font_line_height() - 2, YELLOW | TEXT_NO_FILL);
}

constexpr std::array<const char*, LIST_ITEMS> ITEMS = {
    "Apple",  "Apricot", "Banana", "Blackberry", "Cherry", "Damson",    "Elderberry", "Fig",
    "Grape",  "Guava",   "Kiwi",   "Lemon",      "Lime",   "Mango",     "Melon",      "Nectarine",
    "Orange", "Peach",   "Pear",   "Plum",       "Quince", "Raspberry", "Strawberry", "Tangerine"};

} // namespace

int gallery_run(void (*set_palette)()) {
  if (named_win_start(1, WIN_INIT_BUFFER) != 1)
    return 1;
  set_palette();
  win_set_background_color(cube(0, 1, 2));
  named_win_create("gallery", 0, 0, 640, 480, PANEL, 0);
  named_win_select("gallery");
  const int window = named_win_current_id();
  win_fill_rect(window, 0, 0, 640, 24, TITLE);
  win_print_text(window, "Gallery: every control of the toolkit (Escape ends)", 0, 10, 4,
                 WHITE | TEXT_NO_FILL);

  // Text: aligned in a 280-pixel box, and wrapped.
  constexpr int TX = 20, TY = 56, TW = 280;
  frame(window, TX - 4, TY - 4, TW + 8, 150, "Text");
  named_win_print_aligned(window, "Left aligned", 99, TW, TY + 20, TX, TY, WHITE | TEXT_NO_FILL,
                          NAMED_ALIGN_LEFT);
  named_win_print_aligned(window, "Centred", 99, TW, TY + 40, TX, TY + 20, WHITE | TEXT_NO_FILL,
                          NAMED_ALIGN_CENTRE);
  named_win_print_aligned(window, "Right aligned", 99, TW, TY + 60, TX, TY + 40, WHITE | TEXT_NO_FILL,
                          NAMED_ALIGN_RIGHT);
  named_win_print_wrapped(window,
                          "A wrapped paragraph: the words run on to the next line when the box is full, "
                          "and a line never ends inside a word.",
                          TW, 80, TX, TY + 64, WHITE | TEXT_NO_FILL, NAMED_ALIGN_LEFT);

  // Named buttons opening the boxes.
  std::string faces[4];
  frame(window, 16, 236, 288, 48, "Named buttons");
  add_button("message", 24, 246, "Message box", 0, faces[0], faces[1]);
  add_button("question", 176, 246, "Question box", 1, faces[2], faces[3]);

  // A scrolling list (mouse) and its selection as a value display.
  constexpr int LX = 340, LY = 56, LW = 140, LH = 200;
  frame(window, LX - 4, LY - 4, LW + 8, LH + 8, "List");
  ListDevice* list = list_create(LX, LY, LW, LH, 0);
  if (list != nullptr) {
    list_set_callbacks(*list, on_select, nullptr, nullptr);
    list_set_items(*list, nullptr, ITEMS.data(), static_cast<int>(ITEMS.size()), 0, WHITE, YELLOW);
    list_draw(*list);
  }

  // The edit box (keys) in a text field.
  widget_init();
  frame(window, 340, 300, 280, 28, "Edit box (type)");
  const int field = text_field_create(window, 346, 306, 268, 0, 0, WHITE, FIELD);
  static char edit_text[41] = "Type here";
  edit_box_begin(field, edit_text, 40, nullptr, 0);

  // The status bar, from an empty and a full picture of the data folder.
  frame(window, 340, 372, 208, 24, "Status bar (follows the list)");
  status_bar_create("bar", window, "bar_full.pcx", "bar_empty.pcx", 344, 376, __FILE__, __LINE__);
  status_bar_set_range("bar", 0.0f, 1.0f, __FILE__, __LINE__);

  // Value displays.
  frame(window, 16, 320, 288, 60, "Value displays");
  win_print_text(window, "Answer:", 0, 24, 328, WHITE | TEXT_NO_FILL);
  win_print_text(window, "Selected:", 0, 24, 352, WHITE | TEXT_NO_FILL);
  win_register_update(window, 110, 328, nullptr, &answer, UPDATE_INT | UPDATE_SHOW_INT, WHITE);
  win_register_update(window, 110, 352, nullptr, &selected, UPDATE_INT | UPDATE_SHOW_INT, WHITE);

  named_win_redraw();
  pointer_image_load(nullptr);
  for (;;) {
    const int code = input_get();
    if (code == KEY_ESCAPE)
      break;
    if (list != nullptr)
      list_input(*list, code, 0);
    edit_box_key(code);
    win_run_updates();
    if (pending == Open::message) {
      pending = Open::nothing;
      msg_box("This is the message box. Done or Escape closes it.", 120, 200, WHITE);
    } else if (pending == Open::question) {
      pending = Open::nothing;
      answer = yes_no_box("Do you like the question box?", 150, 200, WHITE);
    }
  }
  edit_box_end();
  status_bar_delete("bar", __FILE__, __LINE__);
  widget_exit();
  list_delete(list);
  named_win_stop();
  return 0;
}
