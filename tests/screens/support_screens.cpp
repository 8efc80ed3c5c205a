/*
 * Builds and tears down a headless harness for the installer's screens. The Screens constructor
 * resets shared installer state, writes two fonts and a generated setup.ini into a temporary
 * prefix, defines install types and a fake free-space probe, then starts the scripted headless
 * display, sets a palette and paints the full-screen Main window. While a Screens lives, a
 * background hook records focus changes and the front end collects messages into statics that
 * tests read. The destructor undoes the steps in roughly reverse order.
 */
#include "screens/support_screens.h"

#include <cstring>

#include "common/box_font.h"
#include "foundation/archive.h"
#include "graphics/color.h"
#include "graphics/mousemgr.h"
#include "installer/drives.h"
#include "installer/focus_ring.h"
#include "installer/front_end.h"
#include "installer/install_types.h"
#include "installer/settings.h"
#include "installer/state.h"
#include "installer/uninstall_log.h"
#include "platform/headless/headless.h"
#include "platform/input.h"
#include "platform/mouse.h"
#include "platform/rect.h"
#include "platform/script.h"
#include "winsys/named_window.h"
#include "winsys/widgets.h"
#include "winsys/window_manager.h"

namespace screens_test {

int Screens::idle_ends = 0;
std::vector<std::string> Screens::messages;

namespace {

// Kept at namespace scope because record_focus is a plain callback with no object to hold it; the
// constructor clears it.
std::vector<FocusFrame> frames;

// Type keys are numbered from zero to match the keys the constructor writes into install_types.
// With two sizes the list reads "type0, type1" and each type gets a [typeN] section; extra
// settings go in before those sections.
std::string settings_file(const ScreenSetup& setup) {
  std::string types;
  std::string sections;
  for (std::size_t t = 0; t < setup.type_sizes.size(); ++t) {
    const std::string key = "type" + std::to_string(t);
    types += (t == 0 ? "" : ", ") + key;
    sections += "[" + key + "]\nFullName=Type " + std::to_string(t) + "\n";
  }
  return "[Startup]\nFont=0\n"
         "[Install]\nTitleFont=1\nTitle=Test Title\nDefaultDirectory=\\QUILLVAN\nInstallTypes=" +
         types + "\nInstallTypesDisplay=" + std::to_string(setup.rows) +
         "\nTranslucency=60\n"
         "[AllDone]\nTranslucency=60\nMessage=All done.\\nGoodbye.\n"
         "[Strings]\nDriveListEntry=%c: %lu MB free\nErrNoSpace=No space\nErrNoDrivesFree=No drives free\n"
         "ButtonNext=Next\nButtonExit=Exit\nButtonOK=OK\nInstSizeStr=Size\nSelectDriveStr=Drive\n"
         "SelectDirStr=Directory\n" +
         setup.extra_settings + "\n" + sections;
}

// Set by the constructor from ScreenSetup::drives and read only by probe.
int drives_offered = 2;

// Drive 3 is C:, so slot indexes the free-space table from C:. With two drives offered, drive 4
// (D:) reports 200000000 bytes, while drive 5 reports zero and returns 0. Any drive below C: also
// returns 0.
int probe(int drive, std::uint32_t& bytes) {
  static constexpr std::uint32_t free_space[] = {DRIVE_C_FREE, DRIVE_D_FREE, DRIVE_E_FREE, DRIVE_F_FREE};
  const int slot = drive - 3;
  bytes = slot >= 0 && slot < drives_offered ? free_space[slot] : 0;
  return bytes > 0 ? 1 : 0;
}

void idle_end(int) {
  ++Screens::idle_ends;
  // Ends whatever screen still waits, so that a failing test finishes.
  installer.screen_result = SCREEN_QUIT;
}

// Runs on each background pass. A frame is added only when the focused name differs from the last
// one, and a null name is recorded as empty.
void record_focus() {
  const char* name = focus_current_name();
  const std::string now = name != nullptr ? name : "";
  if (!frames.empty() && frames.back().name == now)
    return;
  Rect cursor{};
  pointer_rect(&cursor);
  frames.push_back(
      FocusFrame{now, headless_screen().pixels, cursor.left, cursor.top, cursor.right, cursor.bottom});
}

void record_message(const BoxPlace&, const char* text) {
  Screens::messages.emplace_back(text != nullptr ? text : "");
}

} // namespace

std::uint8_t background_at(int x, int y) {
  // The multiplier 7 is odd, so along any row x from 0 to 255 reaches every index. For example,
  // (1, 0) gives 7 and (0, 1) gives 13.
  return static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
}

const std::vector<std::uint8_t>& screen() {
  return headless_screen().pixels;
}

const std::vector<FocusFrame>& focus_frames() {
  return frames;
}

std::vector<std::string> focus_trace() {
  std::vector<std::string> names;
  for (const FocusFrame& f : frames)
    names.push_back(f.name);
  return names;
}

int body_text_width(const std::string& text) {
  // "OK" gives 2 * (glyph width + 1), which is 14 with six-pixel glyphs.
  return static_cast<int>(text.size()) * (test_support::BOX_GLYPH_WIDTH + 1);
}

Screens::Screens(const ScreenSetup& setup) {
  idle_ends = 0;
  messages.clear();
  frames.clear();
  installer_state_reset();
  // D:, E: and F: all map to the same host directory; which of them are offered is decided by
  // probe alone.
  prefix_ = std::make_unique<test_support::TempPrefix>();
  for (char letter : {'d', 'e', 'f'})
    prefix_->map_drive(letter, prefix_->host_dir());
  drives_offered = setup.drives;
  prefix_->write("font0.fon", test_support::box_font(BODY_FONT_HEIGHT));
  prefix_->write("font1.fon", test_support::box_font(TITLE_FONT_HEIGHT));
  prefix_->write("setup.ini", settings_file(setup));
  EXPECT_GE(arc_open(nullptr, nullptr, "C:\\"), 0);
  EXPECT_EQ(settings_open("setup.ini"), 1);

  // Filled in directly, mirroring the keys and names settings_file wrote, rather than read back
  // from the settings.
  install_type_count = static_cast<int>(setup.type_sizes.size());
  for (int t = 0; t < install_type_count; ++t) {
    InstallType& type = install_types[static_cast<std::size_t>(t)];
    type = InstallType{};
    std::snprintf(type.key, sizeof type.key, "type%d", t);
    std::snprintf(type.full_name, sizeof type.full_name, "Type %d", t);
    type.size = setup.type_sizes[static_cast<std::size_t>(t)];
  }
  current_type = 0;
  // The probe must be installed before build_drive_lists runs, so that the lists see the fake free
  // space.
  drive_set_free_probe(probe);
  build_drive_lists();
  FrontEnd front{};
  front.show_message = record_message;
  front_end_install(front);

  Script script;
  std::string error;
  EXPECT_TRUE(script_parse(setup.script, "test.script", script, error)) << error;
  headless_start(std::move(script), 2000);
  headless_set_end(idle_end);
  win_set_title("screens test");
  EXPECT_EQ(named_win_start(1, 0), 1);
  // A colour cube and a grey ramp, so that every index is a real colour.
  std::vector<std::uint8_t> palette(768);
  for (int i = 0; i < 256; ++i) {
    // Indices below 216 form a 6x6x6 cube in steps of 51, so 215 is (255, 255, 255). Indices 216
    // to 255 ramp grey from 0 to 255.
    const int grey = (i - 216) * 255 / 39;
    palette[3 * i] = static_cast<std::uint8_t>(i < 216 ? i / 36 * 51 : grey);
    palette[3 * i + 1] = static_cast<std::uint8_t>(i < 216 ? i / 6 % 6 * 51 : grey);
    palette[3 * i + 2] = static_cast<std::uint8_t>(i < 216 ? i % 6 * 51 : grey);
  }
  EXPECT_EQ(color_build_table(palette.data(), nullptr), 0);
  palette_set(palette.data());
  widget_init();
  named_win_set_font(0);
  EXPECT_GE(named_win_create("Main", 0, 0, SCREEN_W, SCREEN_H, 0, 0), 0);
  named_win_select("Main");
  std::uint8_t* pixels = named_win_get_buffer();
  for (int y = 0; y < SCREEN_H; ++y)
    for (int x = 0; x < SCREEN_W; ++x)
      pixels[y * SCREEN_W + x] = background_at(x, y);
  named_win_redraw();
  // Registered last, so focus recording starts only once the screen is painted; the destructor
  // removes it first.
  background_add(record_focus);
}

Screens::~Screens() {
  background_remove(record_focus);
  if (ulog_is_open())
    ulog_close();
  widget_exit();
  named_win_stop();
  headless_stop();
  // Puts the console front end back in place of the recording one.
  front_end_use_console();
  free_drive_lists();
  drive_set_free_probe(nullptr);
  settings_close();
  arc_close_all();
  installer_state_reset();
  prefix_.reset();
}

std::string Screens::shot_path(const std::string& name) const {
  return prefix_->host_dir() + "/" + name;
}

} // namespace screens_test
