/*
 * Computes pixel positions for the install panel's controls and the finished window from font line
 * heights, label widths and item counts. panel_layout stacks the panel's sections downward through
 * the marks y1 to y6, each derived from the one above. It takes the panel height from the last
 * mark and centres the panel vertically on the screen. Frames, focus rectangles and arrow boxes
 * are derived from the list and edit boxes, and no state is kept between calls.
 */
#include "installer/panel_layout.h"

namespace {

// The focus rectangle of a framed control: one pixel outside its frame.
PanelBox focus_around(const PanelBox& frame) {
  return PanelBox{frame.x - 1, frame.y - 1, frame.w + 1, frame.h + 1};
}

// A list's frame: three pixels outside its area, left, top and right.
PanelBox frame_around(int x, int y, int w, int h) {
  return PanelBox{x - 3, y - 3, w + 6, h + 6};
}

} // namespace

int panel_type_rows(int setting) {
  // A setting of 1 or 8 gives 3 rows; settings 2 through 7 pass through unchanged.
  return setting < PANEL_TYPE_ROWS_MIN || setting > PANEL_TYPE_ROWS_MAX ? PANEL_TYPE_ROWS_DEFAULT : setting;
}

PanelLayout panel_layout(int rows, int line, int title_line, int type_count, int drive_count,
                         int label_width) {
  PanelLayout p;
  const int d = rows;
  const int l = line;
  p.rows = d;
  p.type_list = type_count >= 2;
  // Arrows appear only when there are more types than visible rows; a single type shows no list at
  // all.
  p.type_arrows = p.type_list && type_count > d;
  p.drive_arrows = drive_count > PANEL_DRIVE_ROWS;
  p.title_y = 10;
  p.y1 = 10 + title_line + 25;
  p.y2 = p.y1 + l + 8;
  p.y3 = p.type_list ? p.y2 + d * l + 31 : p.y1;
  p.y4 = p.y3 + l + 8;
  p.y5 = p.y4 + PANEL_DRIVE_ROWS * l + 31;
  p.y6 = p.y5 + l + 8;
  p.height = p.y6 + l + 31 + (l + 7) + 10;
  p.y = (PANEL_SCREEN_HEIGHT - p.height) / 2;

  if (p.type_list) {
    p.type_list_box = PanelBox{PANEL_LIST_X, p.y2, PANEL_LIST_WIDTH, d * l + d + 1};
    p.type_frame = PanelBox{PANEL_LIST_X - 3, p.y2 - 3, PANEL_LIST_WIDTH + 6, d * l + d + 7};
    p.type_focus = focus_around(p.type_frame);
  }
  if (p.type_arrows) {
    p.types_up = PanelBox{PANEL_ARROW_X, p.y2 - 4, PANEL_ARROW_SIZE, PANEL_ARROW_SIZE};
    p.types_down = PanelBox{PANEL_ARROW_X, p.y2 + d * l - 9, PANEL_ARROW_SIZE, PANEL_ARROW_SIZE};
    p.types_groove = PanelBox{PANEL_ARROW_X, p.y2 + 12, PANEL_ARROW_SIZE, d * l - 22};
  }
  const int drive_h = PANEL_DRIVE_ROWS * l;
  p.drive_list_box = PanelBox{PANEL_LIST_X, p.y4, PANEL_LIST_WIDTH, drive_h + 2};
  p.drive_frame = frame_around(PANEL_LIST_X, p.y4, PANEL_LIST_WIDTH, drive_h + 2);
  p.drive_focus = focus_around(p.drive_frame);
  if (p.drive_arrows) {
    p.drives_up = PanelBox{PANEL_ARROW_X, p.y4 - 4, PANEL_ARROW_SIZE, PANEL_ARROW_SIZE};
    p.drives_down = PanelBox{PANEL_ARROW_X, p.y4 + drive_h - 9, PANEL_ARROW_SIZE, PANEL_ARROW_SIZE};
    p.drives_groove = PanelBox{PANEL_ARROW_X, p.y4 + 12, PANEL_ARROW_SIZE, drive_h - 22};
  }
  p.edit_box = PanelBox{PANEL_EDIT_X, p.y6, PANEL_EDIT_WIDTH, l};
  p.edit_frame = frame_around(PANEL_EDIT_X, p.y6, PANEL_EDIT_WIDTH, l);
  p.edit_focus = focus_around(p.edit_frame);

  const int bw = label_width + PANEL_BUTTON_PAD;
  // Both buttons sit 10 pixels above the panel's bottom; with label width 60 each button is 105
  // wide and Next starts at x 345.
  const int by = p.height - (l + 7) - 10;
  p.exit_button = PanelBox{10, by, bw, l + 7};
  p.next_button = PanelBox{PANEL_WIDTH - bw - 10, by, bw, l + 7};
  p.exit_focus = focus_around(p.exit_button);
  p.next_focus = focus_around(p.next_button);
  return p;
}

FinishedLayout finished_layout(int right, int bottom, int line, int label_width) {
  FinishedLayout f;
  f.x = (right - FINISHED_WIDTH) / 2;
  f.y = (bottom - FINISHED_HEIGHT) / 2;
  const int w = label_width + PANEL_BUTTON_PAD;
  f.ok_button = PanelBox{FINISHED_WIDTH - w - 10, FINISHED_HEIGHT - (line + 7) - 10, w, line + 7};
  f.ok_focus = focus_around(f.ok_button);
  f.message = PanelBox{10, 10, FINISHED_WIDTH - 20, FINISHED_HEIGHT - 20};
  return f;
}
