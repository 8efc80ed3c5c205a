/*
 * Keeps a pointer to the device in use, which starts at a null device whose functions fail, report
 * no input or do nothing, while its clock still reads the host's milliseconds. `device_use` stores
 * only the address it is given, so the chosen device must outlive its use, and `device_null` lets
 * a backend point back here when it stops.
 */
#include "platform/device.h"

#include "os/clock.h"

namespace {

int no_window(const char*) {
  return -1;
}
int no_display(int, int) {
  return -1;
}
void nothing() {}
SurfaceLock no_surface(DeviceSurface*) {
  return SurfaceLock::failed;
}
void no_unlock(int, int, int, int) {}
int no_restore() {
  return -1;
}
void no_palette(const std::uint8_t*) {}
bool no_window_event(WindowEvent*) {
  return false;
}
bool no_key(DeviceKeyEvent*) {
  return false;
}
unsigned no_lock_keys() {
  return 0;
}
bool no_mouse(DeviceMouseState*) {
  return false;
}
void no_acquire(bool) {}

// The idle wait and the window icon keep their null defaults, so callers must check them before
// calling.
constexpr Device null_device{
    .name = "none",
    .window_create = no_window,
    .display_open = no_display,
    .display_close = nothing,
    .surface_lock = no_surface,
    .surface_unlock = no_unlock,
    .surface_restore = no_restore,
    .palette_set = no_palette,
    .message_pass = nothing,
    .window_event_next = no_window_event,
    .keyboard_read = no_key,
    .keyboard_drain = nothing,
    .lock_keys = no_lock_keys,
    .mouse_read = no_mouse,
    .input_acquire = no_acquire,
    .clock_ms = os::clock_ms,
};

const Device* current = &null_device;

} // namespace

const Device& device() {
  return *current;
}
void device_use(const Device& chosen) {
  current = &chosen;
}
const Device& device_null() {
  return null_device;
}
