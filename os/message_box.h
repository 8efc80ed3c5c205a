// MessageBox. On a run without a display the caption and text go to
// standard error, and the answer is the default button unless the run was
// given answers (message_box_set_answers, or the environment variable
// DISC_MESSAGE_BOX_ANSWERS, a comma list of "ok", "cancel", "yes", "no"
// used one per box in order).
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace os {

// Names differ from windows.h so that a Win32 backend can include both.
// Styles: buttons in the low 4 bits, icon in the next 4, default button in
// bits 8..11, as MessageBox takes them.
inline constexpr std::uint32_t BOX_OK = 0x0;
inline constexpr std::uint32_t BOX_OKCANCEL = 0x1;
inline constexpr std::uint32_t BOX_YESNOCANCEL = 0x3;
inline constexpr std::uint32_t BOX_YESNO = 0x4;
inline constexpr std::uint32_t BOX_ICONERROR = 0x10;
inline constexpr std::uint32_t BOX_ICONQUESTION = 0x20;
inline constexpr std::uint32_t BOX_ICONWARNING = 0x30;
inline constexpr std::uint32_t BOX_ICONINFORMATION = 0x40;
inline constexpr std::uint32_t BOX_DEFBUTTON2 = 0x100;

// Answers.
inline constexpr int ANSWER_OK = 1;
inline constexpr int ANSWER_CANCEL = 2;
inline constexpr int ANSWER_YES = 6;
inline constexpr int ANSWER_NO = 7;

int message_box(std::string_view text, std::string_view caption, std::uint32_t style);

// Answers for the next boxes, one each, in order; they take precedence over
// the environment.
void message_box_set_answers(std::vector<int> answers);

} // namespace os
