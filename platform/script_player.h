// Plays a script to a device backend, one pass of the message queue at a
// time: each pass hands out one command (a typed text one character a pass,
// a click over three passes so that the mouse sees the move, the press and
// the release; a key with modifiers is followed by one quiet pass per
// modifier, so that the keyboard has turned each key that went down into
// its code before the next command comes); `wait MS` hands out nothing until MS milliseconds have
// passed on the backend's clock; `shot` and `answer` take no pass. The
// backend turns what it is handed into its own raw input.
#pragma once

#include <cstdint>
#include <string>

#include "platform/script.h"

struct ScriptSinks {
  void (*key)(std::uint8_t code, bool pressed); // DirectInput key number
  void (*move)(int x, int y);                   // the hot spot to a screen position
  void (*buttons)(unsigned buttons);            // the buttons now (SCRIPT_LEFT, SCRIPT_RIGHT)
  void (*focus)(bool active);                   // activate, deactivate
  bool (*shot)(const std::string& file, std::string& error);
};

enum class PlayerStatus : std::uint8_t {
  running,
  idle_end, // the script is used up and no input came for the idle time
  failed,   // a shot could not be written; the message is on standard error
};

// Starts playing; `now` is the backend's clock.
void player_start(Script script, const ScriptSinks& sinks, std::uint32_t idle_ms, std::uint32_t now);
void player_stop();
bool player_active();

// One pass at time `now`.
PlayerStatus player_pass(std::uint32_t now);

// Every command handed out.
bool player_done();

// The answer of a message box of this style (os::BOX_*): the answer the
// script gave last, else the script's next `answer` line, else the box's
// default button.
int player_answer(std::uint32_t style);

// The message of an idle end, for standard error.
std::string player_idle_message();
