/*
 * Turns the argument list into a script path, an idle limit and SDL options, then starts one
 * backend and records which one so that `devices_stop` can stop it. Unknown arguments are skipped,
 * and a repeated option keeps its last value. Each failure prints one line on standard error and
 * returns -1 before any backend starts.
 */
#include "platform/devices/devices.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/headless/headless.h"
#include "platform/script.h"
#include "platform/sdl/sdl_device.h"

namespace {

enum class Chosen : unsigned char { none, headless, sdl };
Chosen chosen = Chosen::none;

// Accepts only text that is entirely a decimal number within the bounds. For example, "12x" stops
// at 'x' and is refused, "" is refused, and "0" is refused for `-idle=` because the low bound
// there is 1.
bool number(std::string_view text, long long low, long long high, long long& value) {
  const char* end = text.data() + text.size();
  const auto [stop, problem] = std::from_chars(text.data(), end, value);
  return !text.empty() && problem == std::errc{} && stop == end && value >= low && value <= high;
}

int fail(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  return -1;
}

} // namespace

int devices_start(int count, const char* const* items, DevicesFor use) {
  std::string script_path;
  bool have_script = false;
  bool on_display = false;
  SdlOptions sdl;
  if (use == DevicesFor::desktop_window) {
    sdl.window = true;
    sdl.desktop_pointer = true;
  }
  long long idle = HEADLESS_IDLE_MS;
  for (int i = 0; i < count; ++i) {
    // A null entry becomes empty text, which matches no option.
    const std::string_view arg = items[i] ? items[i] : "";
    long long value = 0;
    if (arg.starts_with("-script=")) {
      script_path = std::string(arg.substr(8));
      have_script = true;
      if (script_path.empty()) {
        return fail("-script= needs a file name");
      }
    } else if (arg.starts_with("-idle=")) {
      if (!number(arg.substr(6), 1, 0x7FFFFFFF, value)) {
        return fail("-idle= needs a number of milliseconds (1 or more), not \"" + std::string(arg.substr(6)) +
                    "\"");
      }
      // The upper bound 0x7FFFFFFF keeps the later cast to a 32-bit unsigned value exact.
      idle = value;
    } else if (arg.starts_with("-scale=")) {
      if (!number(arg.substr(7), 1, 8, value)) {
        return fail("-scale= needs a whole number from 1 to 8, not \"" + std::string(arg.substr(7)) + "\"");
      }
      sdl.scale = static_cast<int>(value);
    } else if (arg == "-window") {
      sdl.window = true;
    } else if (arg == "-display") {
      on_display = true;
    }
  }
  Script script;
  if (have_script) {
    std::string error;
    if (!script_load(script_path, script, error)) {
      return fail(error);
    }
    // A program may change its current directory while it runs (the
    // installer moves to its own): pictures go where the run started.
    std::error_code cwd_error;
    // The error_code form does not throw; when the directory cannot be read, relative shot names
    // are left as they are.
    const std::filesystem::path start_dir = std::filesystem::current_path(cwd_error);
    for (ScriptCommand& command : script.commands) {
      if (command.verb == ScriptVerb::shot && !cwd_error &&
          std::filesystem::path(command.file).is_relative()) {
        command.file = (start_dir / command.file).string();
      }
    }
  }
  // The headless device ignores `-window` and `-scale`, since they only fill the SDL options.
  if (have_script && !on_display) {
    headless_start(std::move(script), static_cast<std::uint32_t>(idle));
    chosen = Chosen::headless;
    return 0;
  }
  // With `-display`, the SDL backend plays the script and uses the same idle limit.
  if (have_script) {
    sdl.script = std::move(script);
    sdl.idle_ms = static_cast<std::uint32_t>(idle);
  }
  std::string error;
  if (!sdl_start(std::move(sdl), error)) {
    return fail(error);
  }
  chosen = Chosen::sdl;
  return 0;
}

// Safe to call when no backend was started; it always leaves the choice at none.
void devices_stop() {
  if (chosen == Chosen::headless) {
    headless_stop();
  } else if (chosen == Chosen::sdl) {
    sdl_stop();
  }
  chosen = Chosen::none;
}
