// The install panel's and the finished window's geometry, worked out by
// hand from the panel's rules for a body line of 10 pixels, a title line of
// 20 and a longest button label of 30 pixels (buttons 75 wide).
#include <gtest/gtest.h>

#include "installer/panel_layout.h"

namespace {

// These are the hand-worked inputs from the heading; each expected number below follows from them.
constexpr int L = 10;
constexpr int LT = 20;
constexpr int LABEL = 30;

// The inputs (type count, setting for rows, drive count) followed by the expected panel top,
// height, band edges and flags.
struct Case {
  int types, rows, drives;
  int y, h, y1, y2, y3, y4, y5, y6;
  bool type_list, type_arrows, drive_arrows;
};

// Y1 = 10 + Lt + 25 = 55 and Y2 = Y1 + L + 8 = 73 in every case.
constexpr Case cases[] = {
    {1, 3, 2, 130, 220, 55, 73, 55, 73, 134, 152, false, false, false},
    {2, 3, 3, 90, 299, 55, 73, 134, 152, 213, 231, true, false, false},
    {3, 3, 4, 90, 299, 55, 73, 134, 152, 213, 231, true, false, true},
    {4, 3, 1, 90, 299, 55, 73, 134, 152, 213, 231, true, true, false},
    {7, 3, 0, 90, 299, 55, 73, 134, 152, 213, 231, true, true, false},
    {7, 7, 5, 70, 339, 55, 73, 174, 192, 253, 271, true, false, true},
};

// With one type there is no type list, so y3 and y4 take y1 and y2 and the panel shrinks from 299
// to 220. Every y in the cases equals (480 − h) / 2 rounded down: (480 − 220) / 2 = 130 and (480 −
// 299) / 2 = 90. Type arrows appear only when the types outnumber the rows, as with 4 or 7 types
// in 3 rows.
TEST(PanelLayout, RowsAndHeightFollowTheTypeCount) {
  for (const Case& c : cases) {
    SCOPED_TRACE("types " + std::to_string(c.types) + " rows " + std::to_string(c.rows));
    const PanelLayout p = panel_layout(c.rows, L, LT, c.types, c.drives, LABEL);
    EXPECT_EQ(p.y, c.y);
    EXPECT_EQ(p.height, c.h);
    EXPECT_EQ(p.y1, c.y1);
    EXPECT_EQ(p.y2, c.y2);
    EXPECT_EQ(p.y3, c.y3);
    EXPECT_EQ(p.y4, c.y4);
    EXPECT_EQ(p.y5, c.y5);
    EXPECT_EQ(p.y6, c.y6);
    EXPECT_EQ(p.type_list, c.type_list);
    EXPECT_EQ(p.type_arrows, c.type_arrows);
    EXPECT_EQ(p.drive_arrows, c.drive_arrows);
    // The controls below the type list, from Y4 and Y6.
    EXPECT_EQ(p.drive_list_box, (PanelBox{95, c.y4, 270, 32}));
    EXPECT_EQ(p.drive_frame, (PanelBox{92, c.y4 - 3, 276, 38}));
    EXPECT_EQ(p.drive_focus, (PanelBox{91, c.y4 - 4, 277, 39}));
    EXPECT_EQ(p.edit_box, (PanelBox{60, c.y6, 340, 10}));
    EXPECT_EQ(p.edit_frame, (PanelBox{57, c.y6 - 3, 346, 16}));
    EXPECT_EQ(p.edit_focus, (PanelBox{56, c.y6 - 4, 347, 17}));
    // Buttons are 17 high and sit 27 above the panel's bottom, which leaves 10 pixels beneath
    // them.
    const int by = c.h - 27;
    EXPECT_EQ(p.exit_button, (PanelBox{10, by, 75, 17}));
    EXPECT_EQ(p.next_button, (PanelBox{375, by, 75, 17}));
    EXPECT_EQ(p.exit_focus, (PanelBox{9, by - 1, 76, 18}));
    EXPECT_EQ(p.next_focus, (PanelBox{374, by - 1, 76, 18}));
    if (c.drive_arrows) {
      // The arrows sit at x 370, five pixels right of the list box's edge at 95 + 270 = 365; the
      // up arrow starts level with the focus outline at y4 − 4, and the groove lies between the
      // two arrows.
      EXPECT_EQ(p.drives_up, (PanelBox{370, c.y4 - 4, 15, 15}));
      EXPECT_EQ(p.drives_down, (PanelBox{370, c.y4 + 21, 15, 15}));
      EXPECT_EQ(p.drives_groove, (PanelBox{370, c.y4 + 12, 15, 8}));
    }
  }
}

TEST(PanelLayout, TypeListBoxesGrowWithTheRows) {
  struct Rows {
    int rows, list_h;
  };
  // D x L + D + 1.
  for (const Rows r : {Rows{3, 34}, Rows{7, 78}}) {
    const PanelLayout p = panel_layout(r.rows, L, LT, 7, 1, LABEL);
    EXPECT_EQ(p.type_list_box, (PanelBox{95, 73, 270, r.list_h}));
    EXPECT_EQ(p.type_frame, (PanelBox{92, 70, 276, r.list_h + 6}));
    EXPECT_EQ(p.type_focus, (PanelBox{91, 69, 277, r.list_h + 7}));
  }
  const PanelLayout p = panel_layout(3, L, LT, 4, 1, LABEL);
  // The type arrows use the same offsets from Y2 (73) as the drive arrows use from Y4: 73 − 4 =
  // 69, 73 + 21 = 94 and 73 + 12 = 85.
  EXPECT_EQ(p.types_up, (PanelBox{370, 69, 15, 15}));
  EXPECT_EQ(p.types_down, (PanelBox{370, 94, 15, 15}));
  EXPECT_EQ(p.types_groove, (PanelBox{370, 85, 15, 8}));
}

TEST(PanelLayout, RowsOutsideTwoToSevenBecomeThree) {
  struct Row {
    int setting, rows;
  };
  // Settings from 2 to 7 are kept, and anything else (negative, 0, 1, 8 or more) becomes 3.
  for (const Row r :
       {Row{-1, 3}, Row{0, 3}, Row{1, 3}, Row{2, 2}, Row{5, 5}, Row{7, 7}, Row{8, 3}, Row{1000, 3}})
    EXPECT_EQ(panel_type_rows(r.setting), r.rows) << r.setting;
}

TEST(FinishedLayout, CentredWithTheButtonInTheCorner) {
  // The boxes fit a 360 × 200 window: x = (639 − 360) / 2 rounded down = 139, the OK button ends
  // 10 from the right (285 + 65 = 350), and the message is inset by 10.
  const FinishedLayout f = finished_layout(639, 479, L, 20);
  EXPECT_EQ(f.x, 139);
  EXPECT_EQ(f.y, 139);
  EXPECT_EQ(f.ok_button, (PanelBox{285, 173, 65, 17}));
  EXPECT_EQ(f.ok_focus, (PanelBox{284, 172, 66, 18}));
  EXPECT_EQ(f.message, (PanelBox{10, 10, 340, 180}));
}

} // namespace
