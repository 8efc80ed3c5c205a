/*
 * Turns script text into a list of ScriptCommand values, one per line that is neither blank nor a
 * comment. script_load reads the whole file and passes it to script_parse. That function splits
 * lines, strips a final CR, rejects NUL, takes the first word as the verb and hands the rest to
 * parse_command. Key descriptions go through script_chord, which reads Modifier+ prefixes, then
 * either a single character looked up in char_keys or a name from key_names. Parsing stops at the
 * first bad line, with a message giving file and line.
 */
#include "platform/script.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "os/message_box.h"

namespace {

// The US layout: the key number of each printable character, and whether
// it needs Shift. Index = character code; code 0 = no key.
struct CharKey {
  std::uint8_t code;
  bool shift;
};

// Each put call gives consecutive key numbers to a row of characters, starting at first: '1' gets
// 2 and '=' 13, 'q' 16, 'a' 30, backslash 43 and 'z' 44. The shifted row shares those numbers with
// shift set; characters never put keep code 0.
constexpr std::array<CharKey, 128> make_char_keys() {
  std::array<CharKey, 128> keys{};
  auto put = [&keys](std::string_view chars, std::uint8_t first, bool shift) {
    for (char c : chars) {
      keys[static_cast<unsigned char>(c)] = {first++, shift};
    }
  };
  put("1234567890-=", 2, false);
  put("!@#$%^&*()_+", 2, true);
  put("qwertyuiop[]", 16, false);
  put("QWERTYUIOP{}", 16, true);
  put("asdfghjkl;'`", 30, false);
  put("ASDFGHJKL:\"~", 30, true);
  put("\\zxcvbnm,./", 43, false);
  put("|ZXCVBNM<>?", 43, true);
  keys[' '] = {57, false};
  keys['\t'] = {15, false};
  return keys;
}

constexpr std::array<CharKey, 128> char_keys = make_char_keys();

// Names are matched exactly and case-sensitively; Shift, Ctrl and Alt here are the bare keys, used
// when no '+' follows them.
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 38> key_names{{
    {"Return", 28},     {"Escape", 1},        {"Tab", 15},       {"Space", 57},      {"Backspace", 14},
    {"Delete", 211},    {"Insert", 210},      {"Home", 199},     {"End", 207},       {"PageUp", 201},
    {"PageDown", 209},  {"Up", 200},          {"Down", 208},     {"Left", 203},      {"Right", 205},
    {"F1", 59},         {"F2", 60},           {"F3", 61},        {"F4", 62},         {"F5", 63},
    {"F6", 64},         {"F7", 65},           {"F8", 66},        {"F9", 67},         {"F10", 68},
    {"F11", 87},        {"F12", 88},          {"Shift", 42},     {"RightShift", 54}, {"Ctrl", 29},
    {"RightCtrl", 157}, {"Alt", 56},          {"RightAlt", 184}, {"CapsLock", 58},   {"NumLock", 69},
    {"ScrollLock", 70}, {"KeypadEnter", 156}, {"SysRq", 183},
}};

constexpr std::array<std::pair<std::string_view, unsigned>, 3> modifier_names{{
    {"Shift", SCRIPT_SHIFT},
    {"Ctrl", SCRIPT_CTRL},
    {"Alt", SCRIPT_ALT},
}};

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\r';
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) {
    s.remove_prefix(1);
  }
  while (!s.empty() && is_blank(s.back())) {
    s.remove_suffix(1);
  }
  return s;
}

// The line without its comment: "#" at the start or after a blank.
std::string_view strip_comment(std::string_view line) {
  // "shot a#b.png" keeps its '#', while "shot a #b" is cut to "shot a ".
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '#' && (i == 0 || is_blank(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  return line;
}

// Splits off the first blank-separated word.
std::string_view next_word(std::string_view& rest) {
  rest = trim(rest);
  std::size_t end = 0;
  while (end < rest.size() && !is_blank(rest[end])) {
    ++end;
  }
  const std::string_view word = rest.substr(0, end);
  rest = trim(rest.substr(end));
  return word;
}

bool parse_int(std::string_view word, long long low, long long high, long long& value) {
  if (word.empty()) {
    return false;
  }
  const char* first = word.data();
  const char* last = first + word.size();
  // The whole word must be a number within [low, high]. from_chars takes no leading '+' and fails
  // beyond long long, so "+5", "5ms" and a twenty-digit value are all rejected.
  const auto [end, problem] = std::from_chars(first, last, value);
  return problem == std::errc{} && end == last && value >= low && value <= high;
}

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// What a line's words mean, or an error message without the place.
bool parse_command(std::string_view verb, std::string_view rest, std::string_view raw_rest,
                   ScriptCommand& command, std::string& problem) {
  // Exactly one word, which must read as a chord such as Shift+Tab; verb and chord are set only
  // once it does.
  auto key_argument = [&](ScriptVerb kind) {
    const std::string_view word = next_word(rest);
    if (word.empty()) {
      problem = std::string(verb) + " needs a key";
      return false;
    }
    if (!rest.empty()) {
      problem = "unexpected \"" + std::string(rest) + "\" after the key";
      return false;
    }
    ScriptChord chord{};
    if (!script_chord(word, chord)) {
      problem = "unknown key name \"" + std::string(word) + "\"";
      return false;
    }
    command.verb = kind;
    command.chords.push_back(chord);
    return true;
  };
  auto position = [&](ScriptVerb kind) {
    const std::string_view x = next_word(rest);
    const std::string_view y = next_word(rest);
    long long vx = 0;
    long long vy = 0;
    // Both coordinates must parse and nothing may follow, so "click 10" and "click 10 20 30" both
    // fail.
    if (!parse_int(x, -32768, 32767, vx) || !parse_int(y, -32768, 32767, vy) || !rest.empty()) {
      problem = std::string(verb) + " needs two whole numbers X Y (-32768..32767)";
      return false;
    }
    command.verb = kind;
    command.x = static_cast<int>(vx);
    command.y = static_cast<int>(vy);
    return true;
  };
  // press/release with an optional button word.
  auto button = [&](ScriptVerb kind) {
    const std::string_view word = next_word(rest);
    if (!rest.empty()) {
      problem = "unexpected \"" + std::string(rest) + "\" after the button";
      return false;
    }
    if (word.empty() || word == "left") {
      command.button = SCRIPT_LEFT;
    } else if (word == "right") {
      command.button = SCRIPT_RIGHT;
    } else {
      problem = std::string(verb) + " takes left or right, not \"" + std::string(word) + "\"";
      return false;
    }
    command.verb = kind;
    return true;
  };

  if (verb == "key") {
    return key_argument(ScriptVerb::key);
  }
  if (verb == "hold") {
    return key_argument(ScriptVerb::hold);
  }
  if (verb == "release") {
    // Peeks at the next word on a copy, leaving rest intact for whichever parser follows. No word,
    // "left" or "right" means a button; anything else, "Left" included, means a key.
    std::string_view look = rest;
    const std::string_view word = next_word(look);
    if (word.empty() || word == "left" || word == "right") {
      return button(ScriptVerb::release_button);
    }
    return key_argument(ScriptVerb::release_key);
  }
  if (verb == "press") {
    return button(ScriptVerb::press);
  }
  if (verb == "type") {
    if (raw_rest.empty()) {
      problem = "type needs a text";
      return false;
    }
    // Each character becomes one chord, in order. A byte of 128 or more, or a carriage return
    // inside the line, has no key and fails the whole line.
    for (char c : raw_rest) {
      ScriptChord chord{};
      if (!script_char_chord(c, chord)) {
        problem =
            "type: no key types the character with code " + std::to_string(static_cast<unsigned char>(c));
        return false;
      }
      command.chords.push_back(chord);
    }
    command.verb = ScriptVerb::type;
    return true;
  }
  if (verb == "move") {
    return position(ScriptVerb::move);
  }
  if (verb == "click") {
    return position(ScriptVerb::click);
  }
  if (verb == "wait") {
    const std::string_view word = next_word(rest);
    long long ms = 0;
    if (!parse_int(word, 0, 0x7FFFFFFF, ms) || !rest.empty()) {
      problem = "wait needs a whole number of milliseconds";
      return false;
    }
    command.verb = ScriptVerb::wait;
    command.ms = static_cast<std::uint32_t>(ms);
    return true;
  }
  if (verb == "shot") {
    if (rest.empty()) {
      problem = "shot needs a file name";
      return false;
    }
    command.verb = ScriptVerb::shot;
    // The name is what remains after comment stripping and trimming, so it may hold inner blanks.
    command.file = std::string(rest);
    return true;
  }
  if (verb == "answer") {
    const std::string_view word = next_word(rest);
    constexpr std::array<std::pair<std::string_view, int>, 4> answers{{
        {"yes", os::ANSWER_YES},
        {"no", os::ANSWER_NO},
        {"ok", os::ANSWER_OK},
        {"cancel", os::ANSWER_CANCEL},
    }};
    for (const auto& [name, value] : answers) {
      if (word == name && rest.empty()) {
        command.verb = ScriptVerb::answer;
        command.answer = value;
        return true;
      }
    }
    problem = "answer takes yes, no, ok or cancel";
    return false;
  }
  if (verb == "activate" || verb == "deactivate") {
    if (!rest.empty()) {
      problem = std::string(verb) + " takes nothing after it";
      return false;
    }
    command.verb = verb == "activate" ? ScriptVerb::activate : ScriptVerb::deactivate;
    return true;
  }
  problem = "unknown command \"" + std::string(verb) + "\"";
  return false;
}

} // namespace

bool script_char_chord(char c, ScriptChord& chord) {
  const auto index = static_cast<unsigned char>(c);
  // After the cast, bytes of 128 and more fall outside the 128-entry table and are refused before
  // the lookup.
  if (index >= char_keys.size() || char_keys[index].code == 0) {
    return false;
  }
  chord = {char_keys[index].code, char_keys[index].shift ? SCRIPT_SHIFT : 0u};
  return true;
}

bool script_chord(std::string_view text, ScriptChord& chord) {
  unsigned modifiers = 0;
  // Modifier prefixes; a lone "+" at the end is the key itself.
  for (;;) {
    // A '+' at position 0 ends the prefixes: in "Ctrl++" the loop strips "Ctrl+" and stops at the
    // remaining '+', which becomes the key.
    const std::size_t plus = text.find('+');
    if (plus == std::string_view::npos || plus == 0) {
      break;
    }
    const std::string_view name = text.substr(0, plus);
    unsigned bit = 0;
    for (const auto& [modifier, value] : modifier_names) {
      if (name == modifier) {
        bit = value;
      }
    }
    // Any prefix that is not exactly Shift, Ctrl or Alt makes the whole description invalid, so
    // "a+b" fails.
    if (bit == 0) {
      return false;
    }
    modifiers |= bit;
    text.remove_prefix(plus + 1);
  }
  if (text.empty()) {
    return false;
  }
  if (text.size() == 1) {
    ScriptChord typed{};
    if (!script_char_chord(text[0], typed)) {
      return false;
    }
    // With Ctrl or Alt a letter names its key: Alt+X is not Alt+Shift+X.
    const bool names_key = is_letter(text[0]) && (modifiers & (SCRIPT_CTRL | SCRIPT_ALT)) != 0;
    // "Alt+X" reads X as key 45 with Shift, then drops the Shift because X is a letter under Alt,
    // giving {45, ALT}. "Ctrl+!" keeps it, giving {2, CTRL|SHIFT}.
    chord = {typed.code, modifiers | (names_key ? 0u : typed.modifiers)};
    return true;
  }
  // A longer text must be a whole key name; "Shift" with no '+' after it lands here as the bare
  // Shift key.
  for (const auto& [name, code] : key_names) {
    if (text == name) {
      chord = {code, modifiers};
      return true;
    }
  }
  return false;
}

bool script_parse(std::string_view text, std::string_view name, Script& script, std::string& error) {
  script.name = std::string(name);
  script.commands.clear();
  int line_number = 0;
  // The line_number == 0 clause makes empty text one blank line with no commands. A trailing
  // newline adds no extra line.
  while (!text.empty() || line_number == 0) {
    ++line_number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Only one CR at the end is removed, so CRLF files read like LF ones.
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.find('\0') != std::string_view::npos) {
      error = script.name + ":" + std::to_string(line_number) + ": the line holds a NUL character";
      return false;
    }
    std::string_view rest = line;
    const std::string_view verb = next_word(rest);
    // A first word starting with '#' makes the whole line a comment, even with no blank after the
    // '#'.
    if (verb.empty() || verb.front() == '#') {
      continue;
    }
    // The text of "type" is the rest of the line after one blank, as it stands.
    std::string_view raw_rest;
    if (verb == "type") {
      // The verb is the line's first word, so find locates it. One character after it, the
      // separating blank or tab, is dropped and every later one is typed, so "type  hi" types a
      // space first.
      raw_rest = line.substr(line.find("type") + 4);
      if (!raw_rest.empty()) {
        raw_rest.remove_prefix(1);
      }
    } else {
      // Other verbs lose any trailing comment here, so "key #" is left with no key and fails with
      // "key needs a key".
      rest = trim(strip_comment(rest));
    }
    ScriptCommand command{};
    command.line = line_number;
    std::string problem;
    // On failure the script keeps the commands of the lines before the bad one.
    if (!parse_command(verb, rest, raw_rest, command, problem)) {
      error = script.name + ":" + std::to_string(line_number) + ": " + problem;
      return false;
    }
    script.commands.push_back(std::move(command));
  }
  return true;
}

bool script_load(const std::string& path, Script& script, std::string& error) {
  // Binary mode keeps the CRs, so script_parse alone decides line ends.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": the script file cannot be opened (" + std::strerror(errno) + ")";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    error = path + ": the script file cannot be read";
    return false;
  }
  return script_parse(text.str(), path, script, error);
}
