/*
 * Collects keyboard, mouse and hook input into one queue of codes for screen loops to read.
 * input_get pumps window messages and waits while the app is inactive. input_process then runs
 * background functions, polls the pointer and moves at most one code from the hook or the keyboard
 * into a circular queue. input_dequeue returns the oldest code and records where the pointer was
 * when that code was queued. input_start must run before input_get: it starts the keyboard, then
 * the pointer, and resets the queue, background list and hot keys; input_stop undoes these steps
 * in reverse.
 */
#include "platform/input.h"

#include "platform/app.h"
#include "platform/device.h"
#include "platform/hooks.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/screen_dump.h"

#include <array>

namespace {

// A queued code together with the hot-spot position that pointer_position reported when the code
// was queued.
struct QueueEntry {
  int code;
  int x;
  int y;
};

bool started = false;
std::array<QueueEntry, INPUT_QUEUE_SIZE> queue{};
// Ring indices: write_index is the slot written next; read_index is -1 while the queue is empty,
// otherwise the slot read next. Equal indices with read_index not -1 mean the queue is full.
int write_index = 0;
int read_index = -1;
// Reported by input_get_mouse_at_event; set by each dequeue, or by input_get on a button event
// with no code.
int event_x = -1;
int event_y = -1;

int pause_key = KEY_ALT_P;
HotKeyFn pause_function = pause_handler;
int dump_key = KEY_ALT_C;
HotKeyFn dump_function = screen_dump;

} // namespace

int input_start(int) {
  if (started)
    return -1;
  started = true;
  if (keys_start() != 0)
    return -1;
  if (pointer_start() != 0)
    return -1;
  // The device's clock already counts single milliseconds: there is no
  // timer period to raise.
  input_activate(1);
  background_free_all();
  input_flush();
  event_x = -1;
  event_y = -1;
  background_enable(1);
  background_set_paused(0);
  pause_key = KEY_ALT_P;
  pause_function = pause_handler;
  dump_key = KEY_ALT_C;
  dump_function = screen_dump;
  return 0;
}

void input_stop() {
  if (!started)
    return;
  // Turning the hook off releases the device and flushes the keys before the pointer and keyboard
  // are stopped.
  keys_set_hook(0);
  pointer_stop();
  keys_stop();
  device().input_acquire(false);
  background_free_all();
  started = false;
}

void input_activate(int flag) {
  keys_set_hook(flag);
  device().input_acquire(flag != 0);
}

void message_pump() {
  // Key records and repeats are read only while the app is active, but window messages pass either
  // way, so the inactive wait in input_get can see the app come back.
  if (app_active() != 0) {
    keys_feed_device();
    keys_repeat();
  }
  device().message_pass();
  WindowEvent event{};
  while (device().window_event_next(&event))
    main_window_proc(event);
}

// Short enough for the caret, the background functions and a pointer
// moved by a person to go on smoothly.
constexpr unsigned IDLE_WAIT_MS = 10;

void idle() {
  if (device().idle_wait != nullptr)
    device().idle_wait(IDLE_WAIT_MS);
}

int input_get() {
  message_pump();
  while (app_active() == 0) {
    idle();
    message_pump();
  }
  input_process();
  const int code = input_dequeue();
  // A button event with no code still ends the call. For example, a left press with an empty queue
  // returns -2, and input_get_mouse_at_event gives the press position. A held button alone does
  // not count.
  if (code == INPUT_NONE &&
      (pointer_buttons() & (MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN | MOUSE_LEFT_UP | MOUSE_RIGHT_UP)) != 0) {
    pointer_position(&event_x, &event_y);
    return INPUT_MOUSE;
  }
  return code;
}

int input_wait() {
  const int code = input_get();
  if (code == INPUT_NONE)
    idle();
  return code;
}

void input_process() {
  background_run();
  pointer_poll();
  int code = hook_process_input();
  // Hook input takes precedence: the keyboard is read only when the hook gives nothing, so other
  // keys wait in the keyboard's own queue.
  if (code == INPUT_NONE) {
    code = keys_next();
    if (code == INPUT_NONE)
      return;
  }
  input_enqueue(code);
}

void input_get_mouse_at_event(int* x, int* y) {
  *x = event_x;
  *y = event_y;
}

void input_enqueue(int code) {
  if (code == INPUT_NONE)
    return;
  // The hot keys run their handlers at once and never enter the queue.
  if (code == pause_key) {
    pause_function();
    return;
  }
  if (code == dump_key) {
    dump_function();
    return;
  }
  // Write has caught up with read while entries remain, so the code is dropped rather than
  // overwriting the oldest: with 40 slots, a 41st code before any dequeue is lost.
  if (write_index == read_index)
    return;
  QueueEntry& entry = queue[write_index];
  entry.code = code;
  pointer_position(&entry.x, &entry.y);
  write_index = (write_index + 1) % INPUT_QUEUE_SIZE;
  // An empty queue always has write_index at 0 (set by input_flush), so reading starts at slot 0.
  if (read_index == -1)
    read_index = 0;
}

int input_dequeue() {
  if (read_index == -1)
    return INPUT_NONE;
  const QueueEntry& entry = queue[read_index];
  event_x = entry.x;
  event_y = entry.y;
  read_index = (read_index + 1) % INPUT_QUEUE_SIZE;
  // Resetting both indices once read meets write lets the -1 sentinel tell empty apart from full.
  if (read_index == write_index)
    input_flush();
  return entry.code;
}

void input_flush() {
  write_index = 0;
  read_index = -1;
}

void input_set_pause_key(int code, HotKeyFn handler) {
  pause_key = code;
  // A null handler restores the built-in one.
  pause_function = handler != nullptr ? handler : pause_handler;
}

void input_set_dump_key(int code, HotKeyFn handler) {
  dump_key = code;
  dump_function = handler != nullptr ? handler : screen_dump;
}

void pause_handler() {
  // Guards against re-entry: the pause key pressed while the window is up reaches here again
  // through input_wait.
  if (background_paused() != 0)
    return;
  background_set_paused(1);
  const int window = hook_pause_window_create();
  // Every code other than Escape is discarded while paused.
  while (input_wait() != KEY_ESCAPE) {
  }
  background_set_paused(0);
  hook_pause_window_delete(window);
}

std::uint32_t clock_ms() {
  return device().clock_ms();
}

std::uint32_t clock_elapsed(std::uint32_t start) {
  const std::uint32_t now = clock_ms();
  // For example, start 1000 and now 1500 give 500, while now 900 gives 2147483647, so any timeout
  // comparison passes.
  return now < start ? 2147483647u : now - start;
}
