// The headless device: the display is memory, the clock is virtual and the
// input comes from a script. Nothing about a run depends on the host's
// speed, so the same script gives the same pixels and files every time.
//
// Each pass of the message queue advances the clock by one millisecond and
// hands the program the next piece of the script: one command a pass (a
// typed text one character a pass, a click over three passes so that the
// mouse sees the move, the press and the release). `wait MS` lets MS passes
// go by without input. `shot` and `answer` take no pass. When the script
// is used up no more input comes; after `idle_ms` of virtual time without
// input the run ends with status 3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"
#include "platform/script.h"

inline constexpr std::uint32_t HEADLESS_IDLE_MS = 60000;
inline constexpr int HEADLESS_IDLE_STATUS = 3;

// Makes the headless device the one in use with this script, and installs
// its message-box presenter (answers from the script, else the default).
void headless_start(Script script, std::uint32_t idle_ms = HEADLESS_IDLE_MS);
// Returns to the null device and removes the presenter.
void headless_stop();

const Device& headless_device();

// What the display shows now: the surface and the palette (8-bit values).
struct HeadlessScreen {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width x height
  std::vector<std::uint8_t> palette; // 768
};
const HeadlessScreen& headless_screen();

// How many sounds were asked to play (none plays; each request is also
// told on standard error).
int headless_sounds();

// Whether every command of the script has been handed out.
bool headless_script_done();

// How the run ends once the script is used up and the program stays idle,
// and when a shot cannot be written (status 1): std::exit unless replaced.
using HeadlessEnd = void (*)(int status);
void headless_set_end(HeadlessEnd end);
