// A scriptable device for the platform tests: a surface in memory, window
// messages, keyboard records and mouse states queued by the test, a clock
// the test sets (and that advances by `pass_ms` per message pass), and a
// record of what the platform asked of it.
#pragma once

#include "platform/device.h"
#include "platform/rect.h"

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

struct FakeDevice {
  // Scripted behaviour.
  int window_result = 0;
  int display_result = 0;
  std::deque<SurfaceLock> lock_results; // then ok
  int restore_result = 0;
  std::deque<WindowEvent> window_events;
  // Window messages that arrive with a given message pass (1 = the first).
  std::vector<std::pair<int, WindowEvent>> scheduled;
  std::deque<DeviceKeyEvent> keys;
  std::deque<DeviceMouseState> mouse_states; // then no movement, `buttons_held`
  unsigned buttons_held = 0;
  bool mouse_fails = false;
  unsigned lock_keys = 0;
  std::uint32_t now = 1000;
  std::uint32_t pass_ms = 1;

  // What happened.
  int window_creates = 0;
  std::string title;
  int display_width = 0;
  int display_height = 0;
  int display_closes = 0;
  std::vector<std::uint8_t> surface; // display_width x display_height
  std::vector<Rect> unlocked;
  int restores = 0;
  std::vector<std::uint8_t> palette; // last 768 hardware bytes
  int passes = 0;
  int drains = 0;
  bool acquired = false;
  int mouse_reads = 0;
};

// The fake's state; fake_device_install resets it and makes it the device.
extern FakeDevice fake;
void fake_device_install();

// Queues a press and a release of a device key number.
void fake_tap(std::uint8_t code);

// Returns the platform modules to their state before any start (input,
// video, main window, hooks, activation) with the fake device in use.
void platform_reset();

} // namespace test_support
