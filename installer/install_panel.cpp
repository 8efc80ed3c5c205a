// The install panel: a translucent window over the background with the
// install type list, the drive list, the destination edit box and the Exit
// and Next buttons, navigated through the focus ring.
#include <array>
#include <cstddef>

#include "foundation/debug.h"
#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "graphics/text.h"
#include "installer/drives.h"
#include "installer/focus_ring.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/panel.h"
#include "installer/panel_layout.h"
#include "installer/screens.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "winsys/button.h"
#include "winsys/list.h"
#include "winsys/named_button.h"
#include "winsys/named_window.h"
#include "winsys/widgets.h"

namespace {

constexpr const char* PANEL_NAME = "installpanel";
constexpr const char* PANEL_SELECT_NAME = "InstallPanel";
constexpr unsigned PANEL_FLAGS = 4;
constexpr int KEY_BLANK = 32;
constexpr int KEY_ALT_X = 301;
constexpr int KEY_ALT_F4 = 363;
constexpr int TEXT_FLAGS_LIST = 0x2000000;
constexpr int TEXT_FLAGS_HEADING = 0x2010000;
// Frames of the controls are sunken.
constexpr double FRAME_F1 = BEVEL_DARK;
constexpr double FRAME_F2 = BEVEL_LIGHT;
// The edit box accepts INSTALLER_TEXT_MAX characters; edit_text has one more element for the
// terminating zero.
constexpr int EDIT_MAX = static_cast<int>(INSTALLER_TEXT_MAX);

enum ArrowId : int { TYPES_UP = 0, TYPES_DOWN = 1, DRIVES_UP = 2, DRIVES_DOWN = 3 };
enum PanelButtonId : int { BUTTON_OK = 0, BUTTON_NEXT = 1, BUTTON_EXIT = 2 };

// Holds the state of the open panel: its layout, the body font's line height, the two lists, the
// edit field's id, the type names handed to the type list and the buffer the edit box writes into.
// The list pointers are null whenever the panel is not built, and the key and button handlers
// check for that.
struct Panel {
  PanelLayout layout;
  int line = 0;
  ListDevice* types = nullptr;
  ListDevice* drives = nullptr;
  int edit_field = 0;
  std::array<const char*, INSTALL_TYPE_SLOTS> type_names{};
  std::array<char, INSTALLER_TEXT_MAX + 1> edit_text{};
};

Panel panel;

// Packs 5-bit components into a 15-bit colour and looks up its index. Rgb5{26,26,26} gives 26<<10
// | 26<<5 | 26 = 27482. Components above 31 are masked to their low five bits.
int rgb5_index(const Rgb5& c) {
  return color_rgb_to_index(((c.r & 31) << 10) | ((c.g & 31) << 5) | (c.b & 31));
}

int white_index() {
  return color_rgb_to_index(0x7FFF);
}

void print_centred(const char* text, int y, int color) {
  if (text == nullptr)
    return;
  // Centres the text across the whole panel width at row y. A null text, such as an unset setting,
  // draws nothing.
  named_win_print_aligned(named_win_current_id(), text, NAMED_PRINT_MAX, PANEL_WIDTH, panel.layout.height, 0,
                          y, color, NAMED_ALIGN_CENTRE);
}

void draw_frame(const PanelBox& box) {
  bevel_frame(named_win_get_buffer(), PANEL_WIDTH, box.x, box.y, box.w, box.h, 3, FRAME_F1, FRAME_F2);
}

void draw_groove(const PanelBox& box) {
  // Differs from draw_frame only in passing 1 instead of 3 to bevel_frame.
  bevel_frame(named_win_get_buffer(), PANEL_WIDTH, box.x, box.y, box.w, box.h, 1, FRAME_F1, FRAME_F2);
}

void make_arrow(const char* name, const PanelBox& box, const char* label, int id) {
  bevel_button(name, box.x, box.y, box.w, box.h, 0, PANEL_WIDTH);
  named_button_label(name, label);
  named_button_set_callback(name, arrow_button_event, id);
}

void make_button(const char* name, const PanelBox& box, const char* label, int id) {
  bevel_button(name, box.x, box.y, box.w, box.h, 0, PANEL_WIDTH);
  named_button_label(name, label);
  named_button_set_callback(name, panel_button_event, id);
}

int list_color() {
  return rgb5_index(installer.text_color) | TEXT_FLAGS_LIST;
}

int list_selected_color() {
  return rgb5_index(installer.text_highlight_color) | TEXT_FLAGS_LIST;
}

// Moves the selection of `list` one row up or down; true when it moved.
bool step_selection(ListDevice* list, int delta) {
  // Fails when there is no list or nothing is selected (a negative row). Otherwise the list
  // decides whether the new row is accepted, for example row 1 from row 2 with delta -1.
  if (list == nullptr)
    return false;
  const int selected = list_get_selected(*list);
  if (selected < 0)
    return false;
  return list_select(*list, selected + delta) != 0;
}

void build_type_list(const PanelLayout& p) {
  print_centred(strings_get("InstSizeStr"), p.y1, white_index() | TEXT_FLAGS_HEADING);
  const PanelBox& box = p.type_list_box;
  panel.types = list_create(box.x, box.y, box.w, box.h, 0);
  if (p.type_arrows) {
    make_arrow("TypesUp", p.types_up, "\x18", TYPES_UP);
    make_arrow("TypesDn", p.types_down, "\x19", TYPES_DOWN);
    draw_groove(p.types_groove);
  }
  dbg_print("188: r: %d, g: %d, b: %d\n", installer.text_color.r, installer.text_color.g,
            installer.text_color.b);
  // At most INSTALL_TYPE_SLOTS names are copied, so a larger count cannot run past type_names or
  // install_types.
  const int count = install_type_count < INSTALL_TYPE_SLOTS ? install_type_count : INSTALL_TYPE_SLOTS;
  for (int t = 0; t < count; ++t)
    panel.type_names[static_cast<std::size_t>(t)] = install_types[static_cast<std::size_t>(t)].full_name;
  if (panel.types != nullptr) {
    list_load_items(*panel.types, panel.type_names.data(), count, named_win_get_font(), 1, list_color(),
                    list_selected_color());
    list_set_callbacks(*panel.types, on_type_changed, nullptr, nullptr);
    list_set_top(*panel.types, 0);
    // Row 0 is selected to match the drive list, which build_drive_list fills for type 0.
    list_select(*panel.types, 0);
  }
  draw_frame(p.type_frame);
  // The focus entry is added even when the list could not be created; its key handler then does
  // nothing.
  focus_add("TypeList", p.type_focus.x, p.type_focus.y, p.type_focus.w, p.type_focus.h, type_list_key);
}

void build_drive_list(const PanelLayout& p, int drive_count) {
  print_centred(strings_get("SelectDriveStr"), p.y3, white_index() | TEXT_FLAGS_HEADING);
  const PanelBox& box = p.drive_list_box;
  panel.drives = list_create(box.x, box.y, box.w, box.h, 0);
  if (p.drive_arrows) {
    make_arrow("DrivesUp", p.drives_up, "\x18", DRIVES_UP);
    make_arrow("DrivesDn", p.drives_down, "\x19", DRIVES_DOWN);
    draw_groove(p.drives_groove);
  }
  // The message only warns: the panel is still built, with an empty drive list.
  if (drive_count == 0)
    install_message("%s", strings_get("ErrNoDrivesFree"));
  // Fills the drive list for the first type. panel.drives must already be set, or on_type_changed
  // returns without loading anything.
  on_type_changed(0);
  draw_frame(p.drive_frame);
  focus_add("DriveList", p.drive_focus.x, p.drive_focus.y, p.drive_focus.w, p.drive_focus.h, drive_list_key);
}

void build_edit_box(const PanelLayout& p) {
  print_centred(strings_get("SelectDirStr"), p.y5, white_index() | TEXT_FLAGS_HEADING);
  panel.edit_text.fill('\0');
  const char* initial = settings_text("Install", "DefaultDirectory");
  if (initial != nullptr) {
    // Copies at most size-1 characters of the default directory, so the buffer, cleared just
    // before, keeps its terminating zero. An unset setting leaves the buffer empty.
    for (std::size_t i = 0; i + 1 < panel.edit_text.size() && initial[i] != '\0'; ++i)
      panel.edit_text[i] = initial[i];
  }
  const PanelBox& box = p.edit_box;
  panel.edit_field =
      named_text_field_create(box.x, box.y, box.w, named_win_get_font(), 0,
                              rgb5_index(installer.text_color) | TEXT_FLAGS_LIST, color_rgb_to_index(0));
  // A field id of 0 or less means no field was made, and editing is not begun.
  if (panel.edit_field > 0)
    edit_box_begin(panel.edit_field, panel.edit_text.data(), EDIT_MAX, nullptr, 0);
  draw_frame(p.edit_frame);
  focus_add("Editbox", p.edit_focus.x, p.edit_focus.y, p.edit_focus.w, p.edit_focus.h, edit_key);
}

void build_buttons(const PanelLayout& p) {
  make_button("Exit", p.exit_button, strings_get("ButtonExit"), BUTTON_EXIT);
  make_button("Next", p.next_button, strings_get("ButtonNext"), BUTTON_NEXT);
  focus_add("Exit", p.exit_focus.x, p.exit_focus.y, p.exit_focus.w, p.exit_focus.h, button_key);
  focus_add("Next", p.next_focus.x, p.next_focus.y, p.next_focus.w, p.next_focus.h, button_key);
}

void tear_down() {
  // Deleting the lists and nulling the pointers turns any later call of on_type_changed or the
  // list key handlers into a no-op.
  if (panel.types != nullptr)
    list_delete(panel.types);
  if (panel.drives != nullptr)
    list_delete(panel.drives);
  panel.types = nullptr;
  panel.drives = nullptr;
  edit_box_end();
  panel.edit_field = 0;
  focus_clear();
  // The panel window is deleted before the window stack is popped, which undoes the push made
  // after the panel was created.
  named_win_delete(PANEL_NAME);
  named_win_pop();
}

void next_released() {
  PanelChoice choice;
  // Without a type list, the row is -1. A drive list with no selection counts as row 0, and
  // drive_rows carries the list's item count (0 without a list).
  choice.type_row = panel.types != nullptr ? list_get_selected(*panel.types) : -1;
  choice.drive_rows = panel.drives != nullptr ? panel.drives->item_count : 0;
  choice.drive_row = panel.drives != nullptr ? list_get_selected(*panel.drives) : 0;
  if (choice.drive_row < 0)
    choice.drive_row = 0;
  choice.edit_text = panel.edit_text.data();
  // The panel's loop ends only if choose_destination changes installer.screen_result; otherwise
  // the panel stays open.
  choose_destination(choice);
}

int measure_line(int font) {
  // The current font is put back, so measuring the title font leaves the body font selected.
  const int current = named_win_get_font();
  named_win_set_font(font);
  const int height = font_line_height();
  named_win_set_font(current);
  return height;
}

int wider_label(const char* a, const char* b) {
  const int wa = font_text_width(a);
  const int wb = font_text_width(b);
  return wa > wb ? wa : wb;
}

} // namespace

// The colour takes effect the next time a list is loaded, through list_color.
void set_text_color(int r, int g, int b) {
  installer.text_color = Rgb5{r, g, b};
}

void set_text_highlight_color(int r, int g, int b) {
  installer.text_highlight_color = Rgb5{r, g, b};
}

void on_type_changed(int row) {
  if (panel.drives == nullptr)
    return;
  int count = 0;
  // drive_list_for_type sets count. The list is loaded and row 0 selected even when count is 0.
  const char* const* texts = drive_list_for_type(row, count);
  list_load_items(*panel.drives, texts, count, named_win_get_font(), 1, list_color(), list_selected_color());
  list_set_top(*panel.drives, 0);
  list_select(*panel.drives, 0);
  if (count > 0)
    return;
  // When there is no drive to show and an ErrNoSpace string is set, the list area is blacked out
  // and the string is printed over it in grey.
  const char* no_space = settings_text("Strings", "ErrNoSpace");
  if (no_space == nullptr)
    return;
  const int y4 = panel.layout.y4;
  // The height is the number of drive rows times the body line height: if PANEL_DRIVE_ROWS were 4
  // with 16-pixel lines, it would be 64.
  const int height = PANEL_DRIVE_ROWS * panel.line;
  named_win_fill_rect_rgb(PANEL_LIST_X, y4, PANEL_LIST_WIDTH, height, 0.0f, 0.0f, 0.0f);
  const int grey = rgb5_index(Rgb5{26, 26, 26}) | TEXT_FLAGS_HEADING;
  print_centred(no_space, y4, grey);
  named_win_redraw_rect(PANEL_LIST_X, y4, PANEL_LIST_X + PANEL_LIST_WIDTH, y4 + height);
}

void panel_button_event(int id, int event) {
  static constexpr std::array<const char*, 3> names{"OK", "Next", "Exit"};
  // Only ids 0 to 2 index names; any other id is ignored.
  if (id < 0 || id > 2)
    return;
  // A press only moves the focus to the button's entry; the action waits for the release.
  if (event == NAMED_BUTTON_PRESS) {
    focus_select_name(names[static_cast<std::size_t>(id)]);
    return;
  }
  if (event != NAMED_BUTTON_RELEASE)
    return;
  switch (id) {
  case BUTTON_EXIT:
    installer.screen_result = SCREEN_QUIT;
    break;
  case BUTTON_NEXT:
    next_released();
    break;
  // Any other id in range (OK) ends the panel with SCREEN_GO_ON without going through
  // choose_destination.
  default:
    installer.screen_result = SCREEN_GO_ON;
    break;
  }
}

void arrow_button_event(int id, int event) {
  // Arrows act on press, unlike the panel buttons, which act on release.
  if (event != NAMED_BUTTON_PRESS)
    return;
  switch (id) {
  case TYPES_UP:
  case TYPES_DOWN:
    focus_select_name("TypeList");
    if (step_selection(panel.types, id == TYPES_UP ? -1 : 1))
      on_type_changed(list_get_selected(*panel.types));
    break;
  case DRIVES_UP:
  case DRIVES_DOWN:
    focus_select_name("DriveList");
    step_selection(panel.drives, id == DRIVES_UP ? -1 : 1);
    break;
  default:
    break;
  }
}

int edit_key(int key) {
  switch (key) {
  case KEY_UP:
    focus_prev();
    break;
  case KEY_DOWN:
    focus_next();
    break;
  case KEY_RETURN:
    // Return in the edit box acts as a release of Next.
    panel_button_event(BUTTON_NEXT, NAMED_BUTTON_RELEASE);
    break;
  default:
    edit_box_key(key);
    break;
  }
  // Returns 1 for every key, as the two list handlers do.
  return 1;
}

int button_key(int key) {
  switch (key) {
  case KEY_UP:
  case KEY_LEFT:
    focus_prev();
    break;
  case KEY_DOWN:
  case KEY_RIGHT:
    focus_next();
    break;
  case KEY_RETURN:
  case KEY_BLANK:
    // Space or Return presses the button under the focus, looked up by the focus entry's name. A
    // name with no button (a negative id) does nothing.
    if (const char* name = focus_current_name(); name != nullptr) {
      const int id = named_button_id(name);
      if (id >= 0)
        button_press(id);
    }
    break;
  default:
    break;
  }
  // Returns the key itself, where the other handlers return 1.
  return key;
}

int type_list_key(int key) {
  if (panel.types != nullptr)
    list_input(*panel.types, key, 1);
  return 1;
}

int drive_list_key(int key) {
  if (panel.drives != nullptr)
    list_input(*panel.drives, key, 1);
  return 1;
}

int screen_install_panel() {
  // screen_result stays SCREEN_RUNNING until a button or key handler sets it; the loop below ends
  // on any other value.
  installer.screen_result = SCREEN_RUNNING;
  if (pointer_is_hidden() != 0)
    pointer_show();

  const int rows_setting = settings_number("Install", "InstallTypesDisplay", PANEL_TYPE_ROWS_DEFAULT);
  // panel_type_rows brings the setting into its range. A changed value is only logged.
  const int rows = panel_type_rows(rows_setting);
  if (rows != rows_setting)
    dbg_print("Illegal number in setting InstallTypesDisplay: %d (range is 2 - 7)\n", rows_setting);
  const int title_font = settings_number("Install", "TitleFont", 0);
  const int body_font = named_win_get_font();
  panel.line = font_line_height();
  const int title_line = measure_line(title_font);
  int drive_count = 0;
  // Called here only to learn how many drives type 0 offers, for the layout.
  drive_list_for_type(0, drive_count);
  const int label_width = wider_label(strings_get("ButtonNext"), strings_get("ButtonExit"));
  panel.layout = panel_layout(rows, panel.line, title_line, install_type_count, drive_count, label_width);
  const PanelLayout& p = panel.layout;

  // The setting is a percentage: the default 60 gives 0.6.
  const double translucency = settings_number("Install", "Translucency", 60) * 0.01;
  // Returns before the push, so a panel that was never created has nothing to tear down.
  if (translucent_panel(PANEL_NAME, PANEL_X, p.y, PANEL_WIDTH, p.height, translucency, PANEL_FLAGS) == 0)
    return SCREEN_NOT_CREATED;

  named_win_push(PANEL_SELECT_NAME);
  focus_set_highlight_color(installer.control_highlight_color.r, installer.control_highlight_color.g,
                            installer.control_highlight_color.b);
  focus_init();
  // The title is printed in its own font, and the body font is restored before the controls are
  // built, since they use named_win_get_font.
  named_win_set_font(title_font);
  print_centred(settings_text("Install", "Title"), p.title_y, white_index() | TEXT_FLAGS_LIST);
  named_win_set_font(body_font);

  if (p.type_list)
    build_type_list(p);
  build_drive_list(p, drive_count);
  build_edit_box(p);
  build_buttons(p);
  named_win_redraw();

  while (true) {
    const int code = input_wait();
    // Escape, Alt-X and Alt-F4 act as a release of Exit.
    if (code == KEY_ESCAPE || code == KEY_ALT_X || code == KEY_ALT_F4)
      panel_button_event(BUTTON_EXIT, NAMED_BUTTON_RELEASE);
    if (code == KEY_TAB) {
      const bool shift = keys_down_state[SCAN_LEFT_SHIFT] != 0 || keys_down_state[SCAN_RIGHT_SHIFT] != 0;
      if (shift)
        focus_prev();
      else
        focus_next();
    }
    // Checked before focus_mouse, so a key that ended the panel is not passed on.
    if (installer.screen_result != SCREEN_RUNNING)
      break;
    focus_mouse(code);
  }
  tear_down();
  return installer.screen_result;
}
