/*
 * Implements the headless device on one `State` value: a virtual clock, a memory screen, queues of
 * window messages and key records, and the mouse's last placement. The script player feeds input
 * through the sinks, and each `message_pass` advances the clock by one and lets the player take
 * its next step. `headless_start` resets the state before starting the player with clock 0, then
 * installs the device and the presenters. `headless_stop` undoes these steps in reverse.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <utility>

#include "os/message_box_presenter.h"
#include "os/sound.h"
#include "platform/device_queue.h"
#include "platform/png/png_file.h"
#include "platform/script_player.h"

namespace {

struct State {
  std::uint32_t now = 0; // the virtual clock
  int sounds = 0;        // sounds asked to play

  bool window = false;
  // Starts acquired, so key records that the script sends before the first `input_acquire` are
  // still queued.
  bool acquired = true;
  std::deque<WindowEvent> window_events;
  std::deque<DeviceKeyEvent> keys;
  unsigned buttons = 0;
  bool moved = false;
  int x = 0, y = 0;

  HeadlessScreen screen;
};

State state;
HeadlessEnd end_run = [](int status) { std::exit(status); };

// --- the display --------------------------------------------------------

int window_create(const char*) {
  // Only the first call queues an activate message; later calls succeed silently.
  if (!state.window) {
    state.window = true;
    // A new visible top-level window makes the program the active one.
    state.window_events.push_back({WindowEventKind::activate, 0, 0, 0, 0});
  }
  return 0;
}

int display_open(int width, int height) {
  // Caps the surface at 4096x4096. Reopening zeroes the pixels and resets the palette to 768 zero
  // bytes (256 entries of three).
  if (width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    return -1;
  }
  state.screen.width = width;
  state.screen.height = height;
  state.screen.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  state.screen.palette.assign(768, 0);
  return 0;
}

// Keeps the palette; with the pixels cleared, a lock fails and a restore returns -1 until the
// display is opened again.
void display_close() {
  state.screen.width = 0;
  state.screen.height = 0;
  state.screen.pixels.clear();
}

SurfaceLock surface_lock(DeviceSurface* surface) {
  if (state.screen.pixels.empty()) {
    return SurfaceLock::failed;
  }
  surface->pixels = state.screen.pixels.data();
  // Rows are packed, so the pitch equals the width.
  surface->pitch = state.screen.width;
  return SurfaceLock::ok;
}

void surface_unlock(int, int, int, int) {}
int surface_restore() {
  return state.screen.pixels.empty() ? -1 : 0;
}

void palette_set(const std::uint8_t* rgb) {
  // Reads exactly 768 bytes from the caller.
  state.screen.palette.assign(rgb, rgb + 768);
}

// --- the script -----------------------------------------------------------

void on_key(std::uint8_t code, bool pressed) {
  // Keys typed while input is released are dropped, not saved for later.
  if (state.acquired) {
    state.keys.push_back({code, pressed});
  }
}

// The flag makes the next `mouse_read` report this as an absolute placement, once.
void on_move(int x, int y) {
  state.moved = true;
  state.x = x;
  state.y = y;
}

void on_buttons(unsigned buttons) {
  state.buttons = buttons;
}

void on_focus(bool active) {
  if (!active) {
    // Another program has the screen: what was shown there is gone.
    std::fill(state.screen.pixels.begin(), state.screen.pixels.end(), std::uint8_t{0});
  }
  state.window_events.push_back(
      {active ? WindowEventKind::activate : WindowEventKind::deactivate, 0, 0, 0, 0});
}

bool on_shot(const std::string& file, std::string& error) {
  const HeadlessScreen& s = state.screen;
  if (s.pixels.empty()) {
    error = file + ": there is no display to take a picture of";
    return false;
  }
  // The memory surface is packed, so the width serves as the row pitch.
  return png_write_indexed(file, s.width, s.height, s.pixels.data(), s.width, s.palette.data(), error);
}

constexpr ScriptSinks sinks{
    .key = on_key,
    .move = on_move,
    .buttons = on_buttons,
    .focus = on_focus,
    .shot = on_shot,
};

void message_pass() {
  // The clock advances before the player runs, so the first pass sees time 1; the clock wraps at
  // 2^32.
  ++state.now;
  switch (player_pass(state.now)) {
  case PlayerStatus::running:
    break;
  case PlayerStatus::idle_end:
    std::fprintf(stderr, "%s\n", player_idle_message().c_str());
    // A replaced end function may return; the pass then simply ends.
    end_run(HEADLESS_IDLE_STATUS);
    break;
  case PlayerStatus::failed:
    end_run(1);
    break;
  }
}

bool window_event_next(WindowEvent* event) {
  return device_queue_take(state.window_events, event);
}

// --- input ------------------------------------------------------------------

bool keyboard_read(DeviceKeyEvent* event) {
  return state.acquired && device_queue_take(state.keys, event);
}

void keyboard_drain() {
  state.keys.clear();
}
unsigned lock_keys() {
  return 0;
}

// Movement is always 0. For example, after a move to (10, 20), the first read gives absolute at
// (10, 20), and the next gives the same place with absolute cleared.
bool mouse_read(DeviceMouseState* mouse) {
  if (!state.acquired) {
    return false;
  }
  *mouse = {0, 0, state.buttons, state.moved, state.x, state.y};
  state.moved = false;
  return true;
}

void input_acquire(bool on) {
  state.acquired = on;
  if (!on) {
    state.keys.clear();
  }
}

std::uint32_t clock_ms() {
  return state.now;
}

// No idle wait: time here only moves with passes.
constexpr Device headless{
    .name = "headless",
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
    .clock_ms = clock_ms,
};

// --- message boxes --------------------------------------------------------

int present_box(std::string_view, std::string_view, std::uint32_t style) {
  return player_answer(style);
}

// Nothing plays, but the request is counted and told on standard error, so
// a run can be checked for it.
bool present_sound(const std::uint8_t*, std::size_t size) {
  ++state.sounds;
  std::fprintf(stderr, "headless: a sound of %zu bytes was asked to play (this device has no sound)\n", size);
  return false;
}

} // namespace

void headless_start(Script script, std::uint32_t idle_ms) {
  // The reset must come first so that the player starts from clock 0.
  state = State{};
  player_start(std::move(script), sinks, idle_ms, state.now);
  device_use(headless);
  os::message_box_set_presenter(present_box);
  os::sound_set_presenter(present_sound);
}

void headless_stop() {
  os::message_box_set_presenter(nullptr);
  os::sound_set_presenter(nullptr);
  device_use(device_null());
  player_stop();
  state = State{};
}

const Device& headless_device() {
  return headless;
}
const HeadlessScreen& headless_screen() {
  return state.screen;
}
int headless_sounds() {
  return state.sounds;
}
bool headless_script_done() {
  return player_done();
}
void headless_set_end(HeadlessEnd end) {
  end_run = end;
}
