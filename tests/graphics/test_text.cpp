// The font manager table: registration refusals, routing of the current
// operations by font number, and what an unowned number leaves alone.

#include "graphics/fontmgr.h"
#include "graphics/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two recording managers: every call says which manager answered.
std::string log;

// Each operation answers Id * 10 plus its own digit 1 to 7, so one number identifies both the
// manager and the operation; select and draw append to log instead.
template <int Id> struct Recorder {
  static void select(int number) {
    log += "select" + std::to_string(Id) + ":" + std::to_string(number) + ";";
  }
  static void draw(std::uint8_t*, const char* text, int, int, std::uint32_t) {
    log += "draw" + std::to_string(Id) + ":" + text + ";";
  }
  static int line_height() { return Id * 10 + 1; }
  static int text_width(const char*) { return Id * 10 + 2; }
  static int glyph_width(char) { return Id * 10 + 3; }
  static int fixed_width(const char*) { return Id * 10 + 4; }
  static int letter_gap() { return Id * 10 + 5; }
  static int text_area(const char*) { return Id * 10 + 6; }
  static int cell_width() { return Id * 10 + 7; }
  // Fills every operation of a FontManager owning the numbers low to high.
  static FontManager manager(int low, int high) {
    return {.low = low,
            .high = high,
            .select = select,
            .draw_text = draw,
            .line_height = line_height,
            .text_width = text_width,
            .glyph_width = glyph_width,
            .fixed_width = fixed_width,
            .letter_gap = letter_gap,
            .text_area = text_area,
            .cell_width = cell_width};
  }
};

class FontManagerTest : public ::testing::Test {
protected:
  // The manager table is emptied before and after each test, so registrations never carry over
  // between tests.
  void SetUp() override {
    font_reset_managers();
    log.clear();
  }
  void TearDown() override { font_reset_managers(); }
};

void expect_answers(int id) {
  EXPECT_EQ(font_line_height(), id * 10 + 1);
  EXPECT_EQ(font_text_width("x"), id * 10 + 2);
  EXPECT_EQ(font_glyph_width('x'), id * 10 + 3);
  EXPECT_EQ(font_fixed_width("x"), id * 10 + 4);
  EXPECT_EQ(font_letter_gap(), id * 10 + 5);
  EXPECT_EQ(font_text_area("x"), id * 10 + 6);
  EXPECT_EQ(font_cell_width(), id * 10 + 7);
}

TEST_F(FontManagerTest, SelectRoutesEveryOperationToTheOwner) {
  const FontManager first = Recorder<1>::manager(0, 9);
  const FontManager second = Recorder<2>::manager(100, 110);
  ASSERT_EQ(font_register_manager(&first), 0);
  ASSERT_EQ(font_register_manager(&second), 0);

  // 104 lies in the second range, so its select gets the number and every measurement comes from
  // it.
  font_select(104);
  EXPECT_EQ(font_current(), 104);
  expect_answers(2);
  font_draw_text(nullptr, "hi", 0, 0, 0);
  // 9, the first range's high end, is owned: ranges include both ends.
  font_select(9);
  EXPECT_EQ(font_current(), 9);
  expect_answers(1);
  font_draw_text(nullptr, "yo", 0, 0, 0);
  EXPECT_EQ(log, "select2:104;draw2:hi;select1:9;draw1:yo;");

  // Unowned numbers (between and beyond the ranges) change nothing.
  log.clear();
  for (int number : {10, 99, 111, -1}) {
    font_select(number);
    EXPECT_EQ(font_current(), 9);
    expect_answers(1);
  }
  EXPECT_EQ(log, "");
}

TEST_F(FontManagerTest, NothingSelectedDrawsNothingAndMeasuresZero) {
  std::uint8_t pixel = 5;
  font_draw_text(&pixel, "abc", 10, 1, 7);
  EXPECT_EQ(pixel, 5);
  EXPECT_EQ(font_text_width("abc"), 0);
  EXPECT_EQ(font_line_height(), 0);
}

TEST_F(FontManagerTest, RegistrationRefusals) {
  const FontManager base = Recorder<1>::manager(0, 9);
  ASSERT_EQ(font_register_manager(&base), 0);
  // The refusal cases treat aa_font_manager's range as 100 to 110.
  ASSERT_EQ(font_register_manager(&aa_font_manager()), 0);

  struct Case {
    const char* what;
    FontManager manager;
  };
  FontManager no_draw = Recorder<2>::manager(20, 30);
  no_draw.draw_text = nullptr;
  FontManager no_cell = Recorder<2>::manager(20, 30);
  no_cell.cell_width = nullptr;
  // A range needs low strictly below high and may share no number with an owned range, not even an
  // end, so 100 and 110 count as taken; a record lacking draw_text or cell_width is refused as
  // well.
  const std::vector<Case> refused{
      {"overlaps 100-110 from below", Recorder<2>::manager(90, 100)},
      {"overlaps 100-110 from above", Recorder<2>::manager(110, 120)},
      {"inside 100-110", Recorder<2>::manager(103, 104)},
      {"around 0-9", Recorder<2>::manager(-5, 50)},
      {"low equals high", Recorder<2>::manager(20, 20)},
      {"low above high", Recorder<2>::manager(30, 20)},
      {"no draw operation", no_draw},
      {"no cell width", no_cell},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(font_register_manager(&c.manager), -1);
  }
  EXPECT_EQ(font_register_manager(nullptr), -1);

  // Ten in all: eight more fit, the eleventh does not.
  for (int i = 0; i < FONT_MAX_MANAGERS - 2; ++i) {
    // The ranges 200 to 205, 210 to 215 and so on never overlap, so only the table's size can
    // refuse them.
    const FontManager more = Recorder<3>::manager(200 + 10 * i, 205 + 10 * i);
    EXPECT_EQ(font_register_manager(&more), 0) << i;
  }
  const FontManager eleventh = Recorder<3>::manager(500, 505);
  EXPECT_EQ(font_register_manager(&eleventh), -1);
  // A refused record was not kept: its range is still unowned.
  font_select(25);
  // 25 was offered only by refused records, so the current font stays 0 and no select is logged.
  EXPECT_EQ(font_current(), 0);
  EXPECT_EQ(log, "");
}

} // namespace
