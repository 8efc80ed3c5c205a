// The device seam: what DirectDraw, DirectInput, the multimedia timer and the
// main window's message queue gave the platform layer, reduced to what the
// layer uses. One backend is in use at a time (a real window through SDL2, or
// the headless device of tests and scripted runs); the modules above the seam
// (video, input, keyboard, mouse, main window) keep their own algorithms and
// only take their raw material from here.
#pragma once

#include <cstdint>

// A window message as the main window's procedure sees it.
enum class WindowEventKind : std::uint8_t {
  activate,   // WM_ACTIVATEAPP with wParam 1: the program became the active one
  deactivate, // WM_ACTIVATEAPP with wParam 0
  paint,      // WM_PAINT: the rectangle (inclusive) must be drawn again
  destroy,    // WM_DESTROY: the window was closed
};

struct WindowEvent {
  WindowEventKind kind;
  int left, top, right, bottom; // paint only; inclusive screen coordinates
};

// One buffered keyboard record: a DirectInput key number (DIK_*, the PC's
// set-1 scan code, plus 128 for keys that follow 0xE0) and whether it went
// down (bit 7 of dwData).
struct DeviceKeyEvent {
  std::uint8_t code;
  bool pressed;
};

// The mouse as immediate-mode DirectInput reports it: movement since the last
// read and the buttons now (bit 0 left, bit 1 right). A scripted run places
// the pointer instead: `absolute` set, (x, y) is where the hot spot goes.
struct DeviceMouseState {
  int dx, dy;
  unsigned buttons;
  bool absolute;
  int x, y;
};

// The 8-bit surface the display shows, locked for writing.
struct DeviceSurface {
  std::uint8_t* pixels; // first pixel of the top row
  int pitch;            // bytes from one row to the next
};

enum class SurfaceLock : std::uint8_t { ok, lost, failed };

// Lock-key states read at keyboard start (GetKeyState's toggle bits).
inline constexpr unsigned DEVICE_NUM_LOCK = 1;
inline constexpr unsigned DEVICE_CAPS_LOCK = 2;
inline constexpr unsigned DEVICE_SCROLL_LOCK = 4;

struct Device {
  const char* name;

  // The main window: created once (CreateWindowEx), 0 or -1. The title is
  // the window system's title text, possibly empty.
  int (*window_create)(const char* title);

  // Display mode and surface: 0 or -1. `display_close` is safe at any time
  // and returns the desktop to its own mode.
  int (*display_open)(int width, int height);
  void (*display_close)();
  SurfaceLock (*surface_lock)(DeviceSurface* surface);
  // Ends a lock; the rectangle (inclusive) is what was written.
  void (*surface_unlock)(int left, int top, int right, int bottom);
  // Restores a lost surface: 0 or -1.
  int (*surface_restore)();
  // 256 entries of red, green, blue in hardware (8-bit) values.
  void (*palette_set)(const std::uint8_t* rgb);

  // One pass of the window message queue: the backend gathers what its host
  // delivered since the last pass and hands window messages out one by one
  // through `window_event_next`. A backend may show what changed on the
  // surface here, at most as often as the display refreshes.
  void (*message_pass)();
  bool (*window_event_next)(WindowEvent* event);

  // Buffered keyboard: the next record, or false when none is waiting;
  // `keyboard_drain` forgets every waiting record.
  bool (*keyboard_read)(DeviceKeyEvent* event);
  void (*keyboard_drain)();
  unsigned (*lock_keys)(); // DEVICE_*_LOCK bits

  // Immediate mouse: false when the state cannot be read.
  bool (*mouse_read)(DeviceMouseState* state);

  // Input devices acquired (program active) or released. The keyboard's
  // switch and the mouse's each call it, so the same value may come twice.
  void (*input_acquire)(bool on);

  // The millisecond clock (timeGetTime), wrapping at 2^32.
  std::uint32_t (*clock_ms)();

  // The program has nothing to do until input comes: the backend may sleep
  // until its host delivers an event, or `max_ms` pass. Absent (null) where
  // waiting makes no sense: the headless device's clock is its passes.
  void (*idle_wait)(unsigned max_ms) = nullptr;

  // The main window's icon (WM_SETICON): width x height pixels of red,
  // green, blue and alpha, top row first. Absent (null) where a window
  // has no icon to show.
  void (*window_icon)(const std::uint8_t* rgba, int width, int height) = nullptr;
};

// The device in use. Until a backend is chosen it is the null device: no
// window, no display, no input, and the host's millisecond clock.
const Device& device();
void device_use(const Device& device);
// The null device, to return to when a backend stops.
const Device& device_null();
