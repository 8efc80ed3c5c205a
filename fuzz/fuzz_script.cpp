// Reads arbitrary bytes as a script. A script that is accepted must hold only
// commands whose values lie in their ranges, with line numbers that rise; a
// refused one must say where, under the name it was given.

#include "platform/script.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Script script;
  std::string error;
  if (!script_parse(text, "fuzz.script", script, error)) {
    if (error.rfind("fuzz.script:", 0) != 0) {
      std::abort();
    }
    return 0;
  }
  int last_line = 0;
  for (const ScriptCommand& command : script.commands) {
    if (command.line <= last_line) {
      std::abort();
    }
    last_line = command.line;
    switch (command.verb) {
    case ScriptVerb::key:
    case ScriptVerb::hold:
    case ScriptVerb::release_key:
      if (command.chords.size() != 1) {
        std::abort();
      }
      break;
    case ScriptVerb::type:
      if (command.chords.empty()) {
        std::abort();
      }
      break;
    case ScriptVerb::press:
    case ScriptVerb::release_button:
      if (command.button != SCRIPT_LEFT && command.button != SCRIPT_RIGHT) {
        std::abort();
      }
      break;
    case ScriptVerb::wait:
      if (command.ms > 0x7FFFFFFFu) {
        std::abort();
      }
      break;
    case ScriptVerb::shot:
      if (command.file.empty()) {
        std::abort();
      }
      break;
    default:
      break;
    }
    for (const ScriptChord& chord : command.chords) {
      if (chord.code == 0 || chord.modifiers > (SCRIPT_SHIFT | SCRIPT_CTRL | SCRIPT_ALT)) {
        std::abort();
      }
    }
  }
  return 0;
}
