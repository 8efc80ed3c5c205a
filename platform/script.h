// The script of a scripted run: the input a person would have given, one
// command a line, read before the program does anything else.
//
//   key K            a key goes down and up; K is a character ("a", "7",
//                    "\") or a name (Return, Escape, Tab, Space, Backspace,
//                    Delete, Insert, Home, End, PageUp, PageDown, Up, Down,
//                    Left, Right, F1..F12, and the single keys Shift, Ctrl,
//                    Alt, RightCtrl, RightAlt, CapsLock, NumLock,
//                    ScrollLock, KeypadEnter), with modifiers joined by
//                    "+": Shift+Tab, Alt+F4, Ctrl+A
//   type TEXT        every character of the rest of the line as a key
//   hold K           K (and its modifiers) go down and stay down
//   release K        K (and its modifiers) come up
//   move X Y         the pointer's hot spot goes to screen position (X, Y)
//   press [B]        button B (left or right; left when left out) goes down
//   release [B]      button B (left when left out) comes up; "left" and
//                    "right" in lower case are the buttons, "Left" and
//                    "Right" the arrow keys
//   click X Y        move, press left, release left
//   wait MS          MS milliseconds pass without input
//   shot FILE        the screen as a person sees it, as a PNG file
//   answer A         the answer (yes, no, ok, cancel) of the next message box
//   activate         the program becomes the active one again
//   deactivate       another program takes the screen
//
// "#" at the start of a line or after a blank starts a comment (except in
// the text of "type", which is the rest of the line as it stands; the key
// "#" is Shift+3); blank lines are ignored; key names are written as above,
// in that case. A character key types what
// the US layout gives for it: "A" and "!" come with Shift. In a chord with
// Ctrl or Alt a letter names its key whatever its case (Alt+X is Alt with
// the X key, no Shift).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Modifier bits of a chord.
inline constexpr unsigned SCRIPT_SHIFT = 1;
inline constexpr unsigned SCRIPT_CTRL = 2;
inline constexpr unsigned SCRIPT_ALT = 4;

// The DirectInput key numbers of the modifiers a chord presses around its key.
inline constexpr std::uint8_t SCRIPT_DIK_LSHIFT = 0x2A;
inline constexpr std::uint8_t SCRIPT_DIK_LCTRL = 0x1D;
inline constexpr std::uint8_t SCRIPT_DIK_LALT = 0x38;

// A key with its modifiers: `code` is a DirectInput key number (set-1 scan
// code, plus 128 for the keys that follow 0xE0).
struct ScriptChord {
  std::uint8_t code;
  unsigned modifiers; // SCRIPT_* bits
  bool operator==(const ScriptChord&) const = default;
};

enum class ScriptVerb : std::uint8_t {
  key,
  type,
  hold,
  release_key,
  move,
  press,
  release_button,
  click,
  wait,
  shot,
  answer,
  activate,
  deactivate,
};

inline constexpr unsigned SCRIPT_LEFT = 1; // button bits, as the mouse reports them
inline constexpr unsigned SCRIPT_RIGHT = 2;

struct ScriptCommand {
  ScriptVerb verb;
  int line;                        // 1-based line in the file
  std::vector<ScriptChord> chords; // key, hold, release_key: one; type: one per character
  int x = 0, y = 0;                // move, click
  unsigned button = 0;             // press, release_button: SCRIPT_LEFT or SCRIPT_RIGHT
  std::uint32_t ms = 0;            // wait
  std::string file;                // shot
  int answer = 0;                  // answer: os::ANSWER_* value
};

struct Script {
  std::string name; // the file name, for messages
  std::vector<ScriptCommand> commands;
};

// Reads a script from memory. On a line that cannot be read, returns false
// with `error` naming the file, the line number and what is wrong.
bool script_parse(std::string_view text, std::string_view name, Script& script, std::string& error);

// Reads a script file; a missing or unreadable file is an error too.
bool script_load(const std::string& path, Script& script, std::string& error);

// The chord a key description stands for ("a", "Shift+Tab", "F4"): false
// when it names no key.
bool script_chord(std::string_view text, ScriptChord& chord);

// The chord that types one character on the US layout: false for a
// character no key types.
bool script_char_chord(char c, ScriptChord& chord);
