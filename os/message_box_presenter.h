// The seam through which a display backend shows message boxes. Without a
// presenter (a run without a display) message_box writes the box to standard
// error and answers with its default button.
#pragma once

#include <cstdint>
#include <string_view>

namespace os {

// Shows the box and returns the button the user chose (ANSWER_*), or 0 when
// the box could not be shown. Text and caption come in the host's text
// (UTF-8), converted from the program's ANSI text.
using MessageBoxPresenter = int (*)(std::string_view text, std::string_view caption, std::uint32_t style);

// nullptr returns to the headless behaviour.
void message_box_set_presenter(MessageBoxPresenter presenter);

} // namespace os
