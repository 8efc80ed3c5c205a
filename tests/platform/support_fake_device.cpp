/*
 * Implements the device callbacks on top of the global fake state and installs them as the
 * platform's device through device_use. Tests fill the scripted fields: results, queued events,
 * keys, mouse states and the clock. They then read back the counters and records these callbacks
 * keep. platform_reset stops every platform module against the fake, then reinstalls it, so a test
 * starts from a fresh record.
 */
#include "platform/support_fake_device.h"

#include "platform/app.h"
#include "platform/hooks.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace test_support {

FakeDevice fake;

namespace {

int window_create(const char* title) {
  ++fake.window_creates;
  fake.title = title;
  return fake.window_result;
}

int display_open(int width, int height) {
  if (fake.display_result != 0)
    return fake.display_result;
  fake.display_width = width;
  fake.display_height = height;
  fake.surface.assign(static_cast<std::size_t>(width) * height, 0);
  return 0;
}

void display_close() {
  ++fake.display_closes;
}

// Each call consumes one scripted lock result, and once the queue is empty the result is ok. Only
// on ok does the surface point into fake.surface, with a pitch equal to the width at one byte per
// pixel.
SurfaceLock surface_lock(DeviceSurface* surface) {
  SurfaceLock result = SurfaceLock::ok;
  if (!fake.lock_results.empty()) {
    result = fake.lock_results.front();
    fake.lock_results.pop_front();
  }
  if (result == SurfaceLock::ok) {
    surface->pixels = fake.surface.data();
    surface->pitch = fake.display_width;
  }
  return result;
}

void surface_unlock(int left, int top, int right, int bottom) {
  fake.unlocked.push_back(Rect{left, top, right, bottom});
}

int surface_restore() {
  ++fake.restores;
  return fake.restore_result;
}

void palette_set(const std::uint8_t* rgb) {
  // Exactly 768 bytes are copied, so the caller's table must be at least that long.
  fake.palette.assign(rgb, rgb + 768);
}

// Each pass advances the clock by pass_ms and queues the scheduled messages whose pass number
// equals the new count. Because passes only grows, each scheduled entry fires at most once, even
// though the entries are never removed.
void message_pass() {
  ++fake.passes;
  fake.now += fake.pass_ms;
  for (auto& [pass, event] : fake.scheduled) {
    if (pass == fake.passes)
      fake.window_events.push_back(event);
  }
}

bool window_event_next(WindowEvent* event) {
  if (fake.window_events.empty())
    return false;
  *event = fake.window_events.front();
  fake.window_events.pop_front();
  return true;
}

bool keyboard_read(DeviceKeyEvent* event) {
  if (fake.keys.empty())
    return false;
  *event = fake.keys.front();
  fake.keys.pop_front();
  return true;
}

void keyboard_drain() {
  ++fake.drains;
  fake.keys.clear();
}

unsigned lock_keys() {
  return fake.lock_keys;
}

// Queued states are returned first, and their buttons are remembered. After that, each read
// reports no movement with the remembered buttons.
bool mouse_read(DeviceMouseState* state) {
  ++fake.mouse_reads;
  if (fake.mouse_fails)
    return false;
  if (!fake.mouse_states.empty()) {
    *state = fake.mouse_states.front();
    fake.mouse_states.pop_front();
    fake.buttons_held = state->buttons;
    return true;
  }
  *state = DeviceMouseState{0, 0, fake.buttons_held, false, 0, 0};
  return true;
}

void input_acquire(bool on) {
  fake.acquired = on;
}

std::uint32_t clock_now() {
  return fake.now;
}

// The designated initializers must keep the declaration order of Device's members.
constexpr Device fake_table{
    .name = "fake",
    .window_create = window_create,
    .display_open = display_open,
    .display_close = display_close,
    .surface_lock = surface_lock,
    .surface_unlock = surface_unlock,
    .surface_restore = surface_restore,
    .palette_set = palette_set,
    .message_pass = message_pass,
    .window_event_next = window_event_next,
    .keyboard_read = keyboard_read,
    .keyboard_drain = keyboard_drain,
    .lock_keys = lock_keys,
    .mouse_read = mouse_read,
    .input_acquire = input_acquire,
    .clock_ms = clock_now,
};

} // namespace

void fake_device_install() {
  fake = FakeDevice{};
  device_use(fake_table);
}

void fake_tap(std::uint8_t code) {
  fake.keys.push_back(DeviceKeyEvent{code, true});
  fake.keys.push_back(DeviceKeyEvent{code, false});
}

// The fake is installed first so the stop and exit calls reach it and not a previous device. It is
// installed again at the end to erase what that teardown recorded.
void platform_reset() {
  fake_device_install();
  input_stop();
  keys_stop();
  pointer_stop();
  video_exit();
  main_window_forget();
  platform_clear_hooks();
  app_set_active(1);
  background_set_paused(0);
  background_enable(1);
  input_flush();
  fake_device_install();
}

} // namespace test_support
