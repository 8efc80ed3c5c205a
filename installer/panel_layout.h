// Where the controls of the install panel and of the finished screen go,
// as a plain function of the fonts' line heights and the counts shown, so
// that the screens and their checks compute it the same single way.
#pragma once

inline constexpr int PANEL_X = 90;
inline constexpr int PANEL_WIDTH = 460;
inline constexpr int PANEL_SCREEN_HEIGHT = 480;
inline constexpr int PANEL_LIST_X = 95;
inline constexpr int PANEL_LIST_WIDTH = 270;
inline constexpr int PANEL_DRIVE_ROWS = 3;
inline constexpr int PANEL_ARROW_X = 370;
inline constexpr int PANEL_ARROW_SIZE = 15;
inline constexpr int PANEL_EDIT_X = 60;
inline constexpr int PANEL_EDIT_WIDTH = 340;
// Rows of the type list the settings may ask for; others give the default.
inline constexpr int PANEL_TYPE_ROWS_MIN = 2;
inline constexpr int PANEL_TYPE_ROWS_MAX = 7;
inline constexpr int PANEL_TYPE_ROWS_DEFAULT = 3;
// The extra width of a button beyond its longest label.
inline constexpr int PANEL_BUTTON_PAD = 45;

inline constexpr int FINISHED_WIDTH = 360;
inline constexpr int FINISHED_HEIGHT = 200;

struct PanelBox {
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  friend bool operator==(const PanelBox&, const PanelBox&) = default;
};

struct PanelLayout {
  int rows = 0; // D, the type list's rows
  bool type_list = false;
  bool type_arrows = false;
  bool drive_arrows = false;
  int y = 0;      // the panel's place on the screen (x is PANEL_X)
  int height = 0; // H
  int title_y = 0;
  int y1 = 0, y2 = 0, y3 = 0, y4 = 0, y5 = 0, y6 = 0;
  PanelBox type_list_box, type_frame, type_focus, types_up, types_down, types_groove;
  PanelBox drive_list_box, drive_frame, drive_focus, drives_up, drives_down, drives_groove;
  PanelBox edit_box, edit_frame, edit_focus;
  PanelBox exit_button, next_button, exit_focus, next_focus;
};

// D from the setting: PANEL_TYPE_ROWS_DEFAULT outside the allowed range.
int panel_type_rows(int setting);

// `line` is the body font's line height L, `title_line` the title font's Lt,
// `label_width` the wider of the two button labels in pixels.
PanelLayout panel_layout(int rows, int line, int title_line, int type_count, int drive_count,
                         int label_width);

struct FinishedLayout {
  int x = 0;
  int y = 0;
  PanelBox ok_button, ok_focus, message;
};

// The finished window centred in a window whose right and bottom edges are
// given; `label_width` is the OK label's width in pixels.
FinishedLayout finished_layout(int right, int bottom, int line, int label_width);
