// The installer's messages through the installed front end, the console
// front end, and the count of messages shown.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "installer/front_end.h"
#include "installer/support_console.h"
#include "os/message_box.h"
#include "os/message_box_presenter.h"

namespace {

// A front end that records what the installer asks of it.
struct Recorder {
  // Events are appended in the order the installer calls the hooks, and the tests compare the
  // whole vector, so an extra or reordered call fails them.
  std::vector<std::string> events;
  // Mirrors the cursor state; show_message writes it into its event, so a test can see whether the
  // cursor was visible at the moment the box appeared.
  bool hidden = false;
};
// The hooks are lambdas without captures, so they reach the record through this global; SetUp
// resets it before each test.
Recorder recorder;

// Starts from the front end that is current, so hooks not replaced here keep its behaviour, then
// replaces the message, cursor and system-box hooks with recording ones.
FrontEnd recording_front_end() {
  FrontEnd fe = front_end();
  fe.show_message = [](const BoxPlace& place, const char* text) {
    // An event reads like "show visible 150,200 second": the cursor state at the call, the box
    // position, then the text already formatted by the caller.
    recorder.events.push_back(std::string("show ") + (recorder.hidden ? "hidden " : "visible ") +
                              std::to_string(place.x) + "," + std::to_string(place.y) + " " + text);
  };
  fe.cursor_is_hidden = [] { return recorder.hidden; };
  fe.cursor_show = [] {
    recorder.hidden = false;
    recorder.events.emplace_back("cursor show");
  };
  fe.cursor_hide = [] {
    recorder.hidden = true;
    recorder.events.emplace_back("cursor hide");
  };
  fe.system_box_begin = [] { recorder.events.emplace_back("leave top-most"); };
  fe.system_box_end = [] { recorder.events.emplace_back("back to top-most"); };
  return fe;
}

// Each box the system presenter received, as "caption|text|style"; an empty caption shows as a
// leading bar.
std::vector<std::string> boxes;

class FrontEndTest : public testing::Test {
protected:
  void SetUp() override {
    recorder = Recorder{};
    boxes.clear();
    console_reset();
    // Stands in for the OS message box: answers yes to a box whose low four style bits select
    // yes/no and OK to any other, so questions succeed without a user.
    os::message_box_set_presenter([](std::string_view text, std::string_view caption, std::uint32_t style) {
      boxes.push_back(std::string(caption) + "|" + std::string(text) + "|" + std::to_string(style));
      return (style & 0xF) == os::BOX_YESNO ? os::ANSWER_YES : os::ANSWER_OK;
    });
  }
  // Puts back the default presenter and the console front end, so a test that installed the
  // recorder does not leave it for the next one.
  void TearDown() override {
    os::message_box_set_presenter(nullptr);
    console_reset();
    front_end_use_console();
  }
};

TEST_F(FrontEndTest, InstallMessageShowsTheCursorOnlyWhileTheBoxIsUp) {
  // Both calls below go to the recorder's show_message, so no system box is opened.
  front_end_install(recording_front_end());
  recorder.hidden = true;
  // 38 is the length of the formatted text: 15 characters before the file name, 5 for "x.lst", 18
  // after it.
  EXPECT_EQ(install_message("Could not find %s in database file.", "x.lst"), 38);
  recorder.hidden = false;
  install_message("second");
  // With the cursor hidden, it is shown before the box and hidden again after; with the cursor
  // already visible no cursor call is made at all.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                 "cursor show", "show visible 150,200 Could not find x.lst in database file.",
                                 "cursor hide", "show visible 150,200 second"}));
  EXPECT_TRUE(boxes.empty());
}

// install_message formats into a buffer of 1023 characters and sys_message into one of 511, and
// each returns the count of characters it kept, not the length the format would have produced.
TEST_F(FrontEndTest, LongMessagesAreCutToTheirBuffers) {
  const std::string long_text(3000, 'a');
  // The console front end also writes the message to standard error; it is captured only to keep
  // the test output quiet and then discarded.
  testing::internal::CaptureStderr();
  EXPECT_EQ(install_message("%s", long_text.c_str()), 1023);
  testing::internal::GetCapturedStderr();
  // The console transcript keeps each message with a "message: " prefix and holds exactly the 1023
  // characters kept.
  EXPECT_EQ(console_transcript().back(), "message: " + std::string(1023, 'a'));
  testing::internal::CaptureStderr();
  EXPECT_EQ(sys_message("%s", long_text.c_str()), 511);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(boxes.size(), 1u);
  // A system message uses an empty caption and style 0.
  EXPECT_EQ(boxes[0], "|" + std::string(511, 'a') + "|0");
}

TEST_F(FrontEndTest, SystemMessageLeavesTheTopMostBandAroundTheBox) {
  front_end_install(recording_front_end());
  // 39 is the length of the text after "alt.dat" is put in; the text goes to a system box, not to
  // show_message.
  EXPECT_EQ(sys_message("Could not open database file '%s'!", "alt.dat"), 39);
  // The box is bracketed by leaving and then regaining the top-most band, and no cursor call
  // happens around it.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"leave top-most", "back to top-most"}));
  EXPECT_EQ(boxes, (std::vector<std::string>{"|Could not open database file 'alt.dat'!|0"}));
}

TEST_F(FrontEndTest, TheConsoleAsksThroughTheSystemBoxAndWritesToStandardError) {
  front_end_use_console();
  const FrontEnd& fe = front_end();
  // The console has no input source; every poll returns -1.
  EXPECT_EQ(fe.input_poll(), -1);
  EXPECT_EQ(fe.input_poll(), -1);

  // The console turns a question into a system yes/no box with a question icon and the second
  // button as default, and the presenter's yes makes the result true.
  EXPECT_TRUE(fe.ask_yes_no({170, 140, 0x10104, false}, "Cancel?"));
  EXPECT_EQ(boxes,
            std::vector<std::string>{
                "|Cancel?|" + std::to_string(os::BOX_YESNO | os::BOX_ICONQUESTION | os::BOX_DEFBUTTON2)});

  // Under the console, creating the progress bar from two pictures still reports success.
  EXPECT_TRUE(fe.progress_create("empty.pcx", "full.pcx"));
  fe.cursor_hide();
  EXPECT_TRUE(fe.cursor_is_hidden());
  testing::internal::CaptureStderr();
  install_message("done");
  install_message("ends in a line feed\n");
  // The console adds a line feed only when the text does not already end with one.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "done\nends in a line feed\n");
  // Unlike the recorder case, printing a message on the console leaves the hidden cursor hidden.
  EXPECT_TRUE(fe.cursor_is_hidden());
  fe.cursor_show();
  EXPECT_FALSE(fe.cursor_is_hidden());
}

// Every message counts, whichever front end shows it; system boxes and
// questions do not.
TEST_F(FrontEndTest, TheFailureCountFollowsTheMessagesShown) {
  EXPECT_EQ(front_end_failures(), 0);
  front_end_install(recording_front_end());
  install_message("one");
  // front_end_show_message counts too, though it takes the place and the text directly.
  front_end_show_message({100, 100, 0x10104, false}, "two");
  sys_message("a system box");
  front_end().ask_yes_no({170, 140, 0x10104, false}, "Cancel?");
  // Two: the two messages; the system box and the question add nothing.
  EXPECT_EQ(front_end_failures(), 2);
  front_end_use_console();
  testing::internal::CaptureStderr();
  install_message("three");
  testing::internal::GetCapturedStderr();
  // The count is kept across a change of front end, so the console message makes three.
  EXPECT_EQ(front_end_failures(), 3);
  front_end_reset_failures();
  EXPECT_EQ(front_end_failures(), 0);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"show visible 150,200 one", "show visible 100,100 two",
                                                       "leave top-most", "back to top-most"}));
}

// Only input_poll is set; the rest of the fields stay empty.
TEST_F(FrontEndTest, APartialFrontEndLeavesTheRestToTheConsole) {
  FrontEnd partial{};
  partial.input_poll = [] { return 300; };
  front_end_install(partial);
  // The given hook is used as it stands.
  EXPECT_EQ(front_end().input_poll(), 300);
  testing::internal::CaptureStderr();
  install_message("from the console");
  // show_message was empty in the partial front end, so the message reaches the console and
  // standard error, and still counts as a failure.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "from the console\n");
  EXPECT_EQ(front_end_failures(), 1);
  // The empty system_box_begin is not filled in on install, so it stays null.
  EXPECT_EQ(front_end().system_box_begin, nullptr);
}

} // namespace
