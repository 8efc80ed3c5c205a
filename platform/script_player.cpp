#include "platform/script_player.h"

#include <bit>
#include <cstdio>
#include <utility>
#include <vector>

#include "os/message_box.h"

namespace {

struct Player {
  bool active = false;
  Script script;
  ScriptSinks sinks{};
  std::vector<bool> taken; // answers read ahead by a message box
  std::size_t next = 0;    // the next command to hand out
  std::size_t step = 0;    // progress inside a command of several passes
  bool waiting = false;
  std::uint32_t wait_start = 0;
  std::uint32_t wait_ms = 0;
  std::uint32_t idle_ms = 0;
  std::uint32_t last_input = 0;
  int pending_answer = 0;
  unsigned buttons = 0;
  int settle = 0; // passes left for the keyboard to take what was handed out
  bool chord_held = false; // a chord with modifiers is down and goes up next pass
};

Player player;

// The keyboard turns one key that went down into a code per pass; a chord
// with modifiers leaves it more than one, so the next command waits until
// they have been taken, as they would be between a person's keystrokes.
// (A pass that returns a key code cannot also report a mouse button.)
void settle_after(const ScriptChord& chord) {
  player.settle = std::popcount(chord.modifiers);
}

void chord(const ScriptChord& chord, bool down, bool up) {
  // Modifiers go down before the key, in this order, and up after it in the reverse one.
  constexpr std::pair<unsigned, std::uint8_t> order[] = {
      {SCRIPT_CTRL, SCRIPT_DIK_LCTRL}, {SCRIPT_ALT, SCRIPT_DIK_LALT}, {SCRIPT_SHIFT, SCRIPT_DIK_LSHIFT}};
  if (down) {
    for (const auto& [bit, code] : order) {
      if (chord.modifiers & bit) {
        player.sinks.key(code, true);
      }
    }
    player.sinks.key(chord.code, true);
  }
  if (up) {
    player.sinks.key(chord.code, false);
    for (int i = 2; i >= 0; --i) {
      if (chord.modifiers & order[i].first) {
        player.sinks.key(order[i].second, false);
      }
    }
  }
}

// One keystroke of a command. A chord with modifiers takes two passes, as
// a person's does: everything goes down in the first, and only once the
// keyboard has handed out its codes do key and modifiers go up, so that a
// program that asks which modifiers are held while it reads the key (Shift
// with Tab) finds them down. True when the keystroke is complete.
bool keystroke(const ScriptChord& keys) {
  if (keys.modifiers == 0) {
    chord(keys, true, true);
    return true;
  }
  if (!player.chord_held) {
    chord(keys, true, false);
    settle_after(keys);
    player.chord_held = true;
    return false;
  }
  chord(keys, false, true);
  player.chord_held = false;
  return true;
}

void set_buttons(unsigned buttons) {
  player.buttons = buttons;
  player.sinks.buttons(buttons);
}

enum class Handed : std::uint8_t { pass, no_pass, failed };

Handed hand_out(const ScriptCommand& command, std::uint32_t now) {
  bool done = true; // the command is finished after this pass
  switch (command.verb) {
  case ScriptVerb::key:
    done = keystroke(command.chords[0]);
    break;
  case ScriptVerb::type:
    if (keystroke(command.chords[player.step])) {
      done = ++player.step == command.chords.size();
    } else {
      done = false;
    }
    break;
  case ScriptVerb::hold:
    chord(command.chords[0], true, false);
    settle_after(command.chords[0]);
    break;
  case ScriptVerb::release_key:
    chord(command.chords[0], false, true);
    break;
  case ScriptVerb::move:
    player.sinks.move(command.x, command.y);
    break;
  case ScriptVerb::press:
    set_buttons(player.buttons | command.button);
    break;
  case ScriptVerb::release_button:
    set_buttons(player.buttons & ~command.button);
    break;
  case ScriptVerb::click:
    if (player.step == 0) {
      player.sinks.move(command.x, command.y);
    } else if (player.step == 1) {
      set_buttons(player.buttons | SCRIPT_LEFT);
    } else {
      set_buttons(player.buttons & ~SCRIPT_LEFT);
    }
    done = ++player.step == 3;
    break;
  case ScriptVerb::wait:
    ++player.next;
    if (command.ms == 0) {
      return Handed::no_pass;
    }
    player.waiting = true;
    player.wait_start = now;
    player.wait_ms = command.ms; // this pass is the wait's first millisecond
    return Handed::pass;
  case ScriptVerb::shot: {
    ++player.next;
    std::string error;
    if (!player.sinks.shot(command.file, error)) {
      std::fprintf(stderr, "%s:%d: shot: %s\n", player.script.name.c_str(), command.line, error.c_str());
      return Handed::failed;
    }
    return Handed::no_pass;
  }
  case ScriptVerb::answer:
    ++player.next;
    player.pending_answer = command.answer;
    return Handed::no_pass;
  case ScriptVerb::activate:
  case ScriptVerb::deactivate:
    player.sinks.focus(command.verb == ScriptVerb::activate);
    break;
  }
  player.last_input = now;
  if (done) {
    player.step = 0;
    ++player.next;
  }
  return Handed::pass;
}

} // namespace

void player_start(Script script, const ScriptSinks& sinks, std::uint32_t idle_ms, std::uint32_t now) {
  player = Player{};
  player.active = true;
  player.taken.assign(script.commands.size(), false);
  player.script = std::move(script);
  player.sinks = sinks;
  player.idle_ms = idle_ms;
  player.last_input = now;
}

void player_stop() {
  player = Player{};
}
bool player_active() {
  return player.active;
}

PlayerStatus player_pass(std::uint32_t now) {
  if (!player.active) {
    return PlayerStatus::running;
  }
  if (player.settle > 0) {
    --player.settle;
    return PlayerStatus::running;
  }
  if (player.waiting) {
    if (now - player.wait_start < player.wait_ms) {
      return PlayerStatus::running;
    }
    player.waiting = false;
  }
  while (player.next < player.script.commands.size()) {
    if (player.taken[player.next]) {
      ++player.next;
      continue;
    }
    switch (hand_out(player.script.commands[player.next], now)) {
    case Handed::pass:
      return PlayerStatus::running;
    case Handed::failed:
      return PlayerStatus::failed;
    case Handed::no_pass:
      break;
    }
  }
  if (!player.waiting && now - player.last_input >= player.idle_ms) {
    return PlayerStatus::idle_end;
  }
  return PlayerStatus::running;
}

bool player_done() {
  return player.next >= player.script.commands.size() && !player.waiting;
}

namespace {

struct Buttons {
  int list[3];
  int count;
};

Buttons buttons_of(std::uint32_t style) {
  switch (style & 0xF) {
  case os::BOX_OKCANCEL:
    return {{os::ANSWER_OK, os::ANSWER_CANCEL, 0}, 2};
  case os::BOX_YESNOCANCEL:
    return {{os::ANSWER_YES, os::ANSWER_NO, os::ANSWER_CANCEL}, 3};
  case os::BOX_YESNO:
    return {{os::ANSWER_YES, os::ANSWER_NO, 0}, 2};
  default:
    return {{os::ANSWER_OK, 0, 0}, 1};
  }
}

} // namespace

int player_answer(std::uint32_t style) {
  int answer = std::exchange(player.pending_answer, 0);
  for (std::size_t i = player.next; answer == 0 && i < player.script.commands.size(); ++i) {
    if (!player.taken[i] && player.script.commands[i].verb == ScriptVerb::answer) {
      player.taken[i] = true;
      answer = player.script.commands[i].answer;
    }
  }
  const Buttons box = buttons_of(style);
  for (int i = 0; i < box.count; ++i) {
    if (answer != 0 && box.list[i] == answer) {
      return answer;
    }
  }
  if (answer != 0) {
    std::fprintf(stderr, "%s: the scripted answer does not fit this box; it takes its default\n",
                 player.script.name.c_str());
  }
  // A default button beyond the last one falls back to the first, as MessageBox does.
  const unsigned index = (style >> 8) & 0xF;
  return index < static_cast<unsigned>(box.count) ? box.list[index] : box.list[0];
}

std::string player_idle_message() {
  return player.script.name + ": the script has ended and no input came for " +
         std::to_string(player.idle_ms) + " ms; the run ends with status 3";
}
