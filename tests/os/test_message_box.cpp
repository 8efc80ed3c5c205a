// Message boxes on a run without a display.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "os/error.h"
#include "os/message_box.h"
#include "os/message_box_presenter.h"

namespace {

// Environment variable holding comma-separated answers, used once any answers given in code are
// used up.
constexpr const char* answers_variable = "DISC_MESSAGE_BOX_ANSWERS";

class MessageBox : public testing::Test {
protected:
  // Clears every answer source and the presenter, so each test starts from the default buttons.
  // TearDown repeats this so nothing carries into later tests.
  void SetUp() override {
    unsetenv(answers_variable);
    os::message_box_set_answers({});
    os::message_box_set_presenter(nullptr);
  }
  void TearDown() override { SetUp(); }

  // The box's answer; what it wrote to standard error goes to `shown`.
  int ask(std::uint32_t style, std::string_view text = "Question?", std::string_view caption = "Title") {
    // Standard error is captured around this single call, so shown holds only this box's output.
    testing::internal::CaptureStderr();
    const int answer = os::message_box(text, caption, style);
    shown = testing::internal::GetCapturedStderr();
    return answer;
  }

  std::string shown;
};

TEST_F(MessageBox, WritesCaptionAndTextToStandardError) {
  EXPECT_EQ(ask(os::BOX_OK | os::BOX_ICONERROR,
                "Sorry, this version of Windows is not supported by this product.", "Setup"),
            os::ANSWER_OK);
  // With a caption the output line is "caption: text" plus a line feed.
  EXPECT_EQ(shown, "Setup: Sorry, this version of Windows is not supported by this product.\n");

  ask(os::BOX_OK, "Two lines\nend\n", "");
  EXPECT_EQ(shown, "Two lines\nend\n") << "no caption, and no second line feed";
}

struct DefaultCase {
  std::uint32_t style;
  int answer;
};

// Runs the default-button test once for each DefaultCase in the table below, each time on a
// freshly cleared fixture.
class MessageBoxDefault : public MessageBox, public testing::WithParamInterface<DefaultCase> {};

TEST_P(MessageBoxDefault, AnswersWithTheDefaultButton) {
  EXPECT_EQ(ask(GetParam().style), GetParam().answer);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxDefault,
    testing::Values(DefaultCase{os::BOX_OK, os::ANSWER_OK}, DefaultCase{os::BOX_OKCANCEL, os::ANSWER_OK},
                    DefaultCase{os::BOX_OKCANCEL | os::BOX_DEFBUTTON2, os::ANSWER_CANCEL},
                    DefaultCase{os::BOX_YESNO | os::BOX_ICONQUESTION, os::ANSWER_YES},
                    DefaultCase{os::BOX_YESNO | os::BOX_DEFBUTTON2, os::ANSWER_NO},
                    DefaultCase{os::BOX_YESNOCANCEL | os::BOX_DEFBUTTON2, os::ANSWER_NO},
                    DefaultCase{os::BOX_YESNOCANCEL | 0x200, os::ANSWER_CANCEL},
                    // A default button the box does not have falls back to the first.
                    DefaultCase{os::BOX_OK | os::BOX_DEFBUTTON2, os::ANSWER_OK},
                    DefaultCase{os::BOX_YESNO | 0x200, os::ANSWER_YES}));

TEST_F(MessageBox, GivenAnswersComeFirstThenTheEnvironmentThenTheDefault) {
  // Trace: the given list answers Cancel, then No. Once it is empty, the environment's "no" and
  // then "cancel" answer. Once those are used up, OK/Cancel falls back to its first button.
  setenv(answers_variable, "no,cancel", 1);
  os::message_box_set_answers({os::ANSWER_CANCEL, os::ANSWER_NO});
  EXPECT_EQ(ask(os::BOX_OKCANCEL), os::ANSWER_CANCEL);
  EXPECT_EQ(ask(os::BOX_YESNO), os::ANSWER_NO);
  EXPECT_EQ(ask(os::BOX_YESNOCANCEL), os::ANSWER_NO) << "first answer of the environment";
  EXPECT_EQ(ask(os::BOX_OKCANCEL), os::ANSWER_CANCEL);
  EXPECT_EQ(ask(os::BOX_OKCANCEL), os::ANSWER_OK) << "answers used up: the default";
}

TEST_F(MessageBox, AnswersThatDoNotFitTakeTheDefault) {
  // Every entry is used up even when it does not fit. "maybe" is no answer and "yes" has no button
  // on OK/Cancel, so both take the default button and the second reports "does not fit"; "ok" then
  // fits.
  setenv(answers_variable, "maybe,yes,ok", 1);
  EXPECT_EQ(ask(os::BOX_YESNO | os::BOX_DEFBUTTON2), os::ANSWER_NO) << "not an answer";
  EXPECT_EQ(ask(os::BOX_OKCANCEL | os::BOX_DEFBUTTON2), os::ANSWER_CANCEL) << "no Yes button";
  EXPECT_NE(shown.find("does not fit"), std::string::npos) << shown;
  EXPECT_EQ(ask(os::BOX_OKCANCEL | os::BOX_DEFBUTTON2), os::ANSWER_OK);
}

TEST_F(MessageBox, EnvironmentIsReadAgainWhenItChanges) {
  setenv(answers_variable, "no", 1);
  EXPECT_EQ(ask(os::BOX_YESNO), os::ANSWER_NO);
  // Once "no" is used, the default Yes returns; setting a new value makes the list be read again
  // from its start.
  EXPECT_EQ(ask(os::BOX_YESNO), os::ANSWER_YES);
  setenv(answers_variable, "no,no", 1);
  EXPECT_EQ(ask(os::BOX_YESNO), os::ANSWER_NO);
}

int presenter_answer_no(std::string_view, std::string_view, std::uint32_t) {
  return os::ANSWER_NO;
}

TEST_F(MessageBox, PresenterAsksWhenNoAnswerWasGiven) {
  os::message_box_set_presenter(presenter_answer_no);
  os::message_box_set_answers({os::ANSWER_YES});
  // A given answer is taken before the presenter is asked; only once the list is empty does the
  // presenter's No come back.
  EXPECT_EQ(ask(os::BOX_YESNO), os::ANSWER_YES) << "a given answer needs nobody to ask";
  EXPECT_EQ(ask(os::BOX_YESNO), os::ANSWER_NO);
}

// Holds the caption and text of the last presented box as "caption|text".
std::string g_presented;

int presenter_recording(std::string_view text, std::string_view caption, std::uint32_t) {
  g_presented = std::string(caption) + "|" + std::string(text);
  return os::ANSWER_OK;
}

TEST_F(MessageBox, PresenterGetsTheHostsText) {
  os::message_box_set_presenter(presenter_recording);
  // "Café – 5 €" in Windows-1252, as the program holds it.
  EXPECT_EQ(os::message_box("Caf\xe9 \x96 5 \x80",
                            "Qu\xe9"
                            "bec",
                            os::BOX_OK),
            os::ANSWER_OK);
  // The presenter receives the caption and text converted to UTF-8.
  EXPECT_EQ(g_presented, "Qu\xc3\xa9"
                         "bec|Caf\xc3\xa9 \xe2\x80\x93 5 \xe2\x82\xac");
}

TEST_F(MessageBox, UnknownButtonSetFails) {
  // No box is shown for an unrecognised button set: the answer is 0 and invalid_parameter becomes
  // the last error.
  EXPECT_EQ(ask(0x2), 0);
  EXPECT_EQ(os::last_error(), os::Error::invalid_parameter);
}

} // namespace
