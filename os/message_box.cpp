// Message boxes. A run may be given its answers in advance (from the program
// through message_box_set_answers, or from the environment variable
// DISC_MESSAGE_BOX_ANSWERS); each box takes the next one. Without an answer
// a presenter, when a display backend installed one, asks the user; without
// a presenter the box answers with its default button. Every box is also
// written to standard error, so that an unattended run leaves a trace of
// what it would have asked.

#include "os/message_box.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>

#include "os/code_page.h"
#include "os/error.h"
#include "os/message_box_presenter.h"

namespace os {
namespace {

constexpr const char* answers_variable = "DISC_MESSAGE_BOX_ANSWERS";

struct Box {
  std::array<int, 3> buttons{};
  std::size_t count = 0;
};

// The buttons of a style, in the order the box shows them; count 0 for a
// button set this layer does not offer.
Box box_of(std::uint32_t style) {
  switch (style & 0xF) {
  case BOX_OK:
    return {{ANSWER_OK}, 1};
  case BOX_OKCANCEL:
    return {{ANSWER_OK, ANSWER_CANCEL}, 2};
  case BOX_YESNOCANCEL:
    return {{ANSWER_YES, ANSWER_NO, ANSWER_CANCEL}, 3};
  case BOX_YESNO:
    return {{ANSWER_YES, ANSWER_NO}, 2};
  default:
    return {};
  }
}

int default_answer(const Box& box, std::uint32_t style) {
  // A default button beyond the last one falls back to the first, as
  // MessageBox does.
  const std::size_t index = (style >> 8) & 0xF;
  return box.buttons[index < box.count ? index : 0];
}

// 0 for a word that names no answer.
int answer_of(std::string_view word) {
  constexpr std::array<std::pair<std::string_view, int>, 4> names{
      {{"ok", ANSWER_OK}, {"cancel", ANSWER_CANCEL}, {"yes", ANSWER_YES}, {"no", ANSWER_NO}}};
  for (const auto& [name, answer] : names) {
    if (word == name) {
      return answer;
    }
  }
  return 0;
}

struct State {
  std::deque<int> given;    // from message_box_set_answers
  std::string environment;  // the variable's value when it was last read
  std::deque<int> scripted; // what is left of it
  MessageBoxPresenter presenter = nullptr;
};

State& state() {
  static State s;
  return s;
}

// Reads the environment's answers again whenever the variable has changed.
void refresh_scripted(State& s) {
  const char* value = std::getenv(answers_variable);
  const std::string now = value ? value : "";
  if (now == s.environment) {
    return;
  }
  s.environment = now;
  s.scripted.clear();
  std::string_view rest = now;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    const std::string_view word = rest.substr(0, comma);
    const int answer = answer_of(word);
    if (answer == 0) {
      std::fprintf(stderr, "%s: \"%.*s\" is not ok, cancel, yes or no; that box takes its default\n",
                   answers_variable, static_cast<int>(word.size()), word.data());
    }
    s.scripted.push_back(answer);
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
  }
}

// The next answer given in advance (0: take the default), or -1 when none
// is left.
int next_given(State& s) {
  std::deque<int>& queue = !s.given.empty() ? s.given : s.scripted;
  if (queue.empty()) {
    return -1;
  }
  const int answer = queue.front();
  queue.pop_front();
  return answer;
}

bool box_has(const Box& box, int answer) {
  for (std::size_t i = 0; i < box.count; ++i) {
    if (box.buttons[i] == answer) {
      return true;
    }
  }
  return false;
}

} // namespace

int message_box(std::string_view text, std::string_view caption, std::uint32_t style) {
  const Box box = box_of(style);
  if (box.count == 0) {
    set_last_error(Error::invalid_parameter, Errno::invalid, "message box style has an unknown button set");
    return 0;
  }
  State& s = state();
  refresh_scripted(s);

  // The box's ANSI text is shown on the terminal in the host's text.
  std::string shown;
  if (!caption.empty()) {
    shown = host_text_from_ansi(caption) + ": ";
  }
  shown += host_text_from_ansi(text);
  if (text.empty() || text.back() != '\n') {
    shown += '\n';
  }
  std::fwrite(shown.data(), 1, shown.size(), stderr);

  const int given = next_given(s);
  if (given > 0 && box_has(box, given)) {
    return given;
  }
  if (given > 0) {
    std::fprintf(stderr, "message box: the given answer does not fit this box; it takes its default\n");
  } else if (given < 0 && s.presenter) {
    return s.presenter(host_text_from_ansi(text), host_text_from_ansi(caption), style);
  }
  return default_answer(box, style);
}

void message_box_set_answers(std::vector<int> answers) {
  State& s = state();
  s.given.assign(answers.begin(), answers.end());
}

void message_box_set_presenter(MessageBoxPresenter presenter) {
  state().presenter = presenter;
}

} // namespace os
