// The engine of every screen loop: input_get pumps the window messages,
// waits while the program is inactive, runs the background functions, polls
// the mouse, asks the window system's buttons for an event, reads the
// keyboard, handles the pause and screen-dump hot keys and returns one code
// from a 40-entry queue.
#pragma once

#include <cstdint>

// Results of input_get besides key and button codes.
inline constexpr int INPUT_NONE = -1;
// No code, but a mouse button was pressed (or repeated) or released in this
// pass; the position is captured for input_get_mouse_at_event.
inline constexpr int INPUT_MOUSE = -2;
inline constexpr int INPUT_QUEUE_SIZE = 40;

// 0, or -1 when a step fails or input is already running. `flags` is the
// window system's init flags masked with 0x200; nothing depends on it.
int input_start(int flags);
void input_stop();

int input_get();
// input_get for a loop that waits for the player and has nothing else to
// do: when no code came, the host may sleep a few milliseconds before the
// loop asks again, instead of the loop keeping a processor busy.
int input_wait();
// One pass: background functions, mouse, buttons, keyboard; at most one
// code enters the queue.
void input_process();
// Where the mouse was when the code last taken from the queue was queued.
void input_get_mouse_at_event(int* x, int* y);

// -1 is ignored; the pause and screen-dump codes run their handlers instead
// of queueing; a code that finds the queue full is dropped.
void input_enqueue(int code);
// The oldest code, or -1.
int input_dequeue();
void input_flush();

// Switches the keyboard and mouse on (1) or off (0).
void input_activate(int flag);

using BackgroundFn = void (*)();
void background_add(BackgroundFn function);
// The function is not called again; its node is freed on the next run.
void background_remove(BackgroundFn function);
// Runs the list (unless paused or disabled); a function may add or remove
// functions while it runs.
void background_run();
// Background functions stand still while disabled (enabled at input_start).
void background_enable(int enabled);
// The pause flag: set while the "Paused" window is up.
void background_set_paused(int paused);
int background_paused();
void background_free_all();

// The hot keys and their handlers (the built-in pause window and screen
// dump by default).
using HotKeyFn = void (*)();
void input_set_pause_key(int code, HotKeyFn handler);
void input_set_dump_key(int code, HotKeyFn handler);
// Opens the "Paused" window and waits in input_get for KEY_ESCAPE.
void pause_handler();

// Milliseconds of the device's clock, wrapping at 2^32.
std::uint32_t clock_ms();
// clock_ms() - start, or 2147483647 when the clock reads less than start.
std::uint32_t clock_elapsed(std::uint32_t start);

// Keyboard records and repeats (while active), then the window messages.
void message_pump();
