// autorun: the disc's start menu. A window the size of its background
// picture with up to eight picture buttons that install, play, uninstall
// or otherwise start the disc's programs; everything it shows comes from
// its database AUTORUN.DAT beside the program.
//
//   autorun [-d=DATABASE] [-c=SETTINGS]      on the desktop, in a window
//   autorun -script=FILE [-idle=MS] ...      headless, from a script
//   autorun -h                               this text
//
// A second copy started while one runs ends at once without a word.

#include <cstdio>
#include <cstring>
#include <string_view>

#include "autorun/actions.h"
#include "autorun/autorun_window.h"
#include "autorun/menu_input.h"
#include "os/error.h"
#include "os/machine.h"
#include "os/mutex.h"
#include "platform/device.h"
#include "platform/devices/devices.h"

namespace {

constexpr const char* MUTEX_NAME = "QuillvaneGenericAutorunMutex";

constexpr const char* USAGE = "usage: autorun [-d=DATABASE] [-c=SETTINGS] [-window] [-scale=N]\n"
                              "       autorun -script=FILE [-idle=MS] [-display] [-d=...] [-c=...]\n"
                              "The disc's start menu: the picture and buttons of DATABASE (AUTORUN.DAT\n"
                              "beside the program) as SETTINGS (AUTORUN.INI inside it) describes them.\n"
                              "-script=FILE plays FILE on the headless device (memory display, virtual\n"
                              "clock; message boxes answered by its 'answer' lines).\n";

bool asks_for_help(int count, const char* const* items) {
  for (int i = 0; i < count; ++i) {
    const std::string_view arg = items[i];
    if (arg == "-h" || arg == "-?" || arg == "/h" || arg == "/?" || arg == "--help") {
      return true;
    }
  }
  return false;
}

// The frame into the device's surface, all of it.
void present(AutorunWindow& w, std::vector<std::uint8_t>& frame) {
  autorun_draw(w, frame);
  const Device& d = device();
  DeviceSurface surface{};
  if (d.surface_lock(&surface) != SurfaceLock::ok) {
    return;
  }
  const int width = w.background->width;
  const int height = w.background->height;
  for (int y = 0; y < height; ++y) {
    std::memcpy(surface.pixels + static_cast<std::ptrdiff_t>(y) * surface.pitch, frame.data() + y * width,
                width);
  }
  d.surface_unlock(0, 0, width - 1, height - 1);
  w.dirty = false;
}

// How long the menu sleeps between passes while nothing happens: a
// person's click or key ends the wait at once.
constexpr unsigned IDLE_WAIT_MS = 5;

// The window's message loop until it is closed.
void run(AutorunWindow& w) {
  const Device& d = device();
  std::vector<std::uint8_t> frame;
  present(w, frame);
  while (!w.closing) {
    d.message_pass();
    WindowEvent event{};
    while (d.window_event_next(&event)) {
      if (event.kind == WindowEventKind::destroy) {
        w.closing = true;
      } else {
        w.dirty = true;
      }
    }
    int command = 0;
    DeviceKeyEvent key{};
    while (command == 0 && !w.closing && d.keyboard_read(&key)) {
      command = menu_key(w, key.code, key.pressed);
    }
    DeviceMouseState mouse{};
    if (command == 0 && !w.closing && d.mouse_read(&mouse)) {
      const int x = mouse.absolute ? mouse.x : w.pointer_x + mouse.dx;
      const int y = mouse.absolute ? mouse.y : w.pointer_y + mouse.dy;
      command = menu_mouse(w, x, y, mouse.buttons);
    }
    if (w.dirty) {
      present(w, frame);
    }
    if (command != 0) {
      autorun_command(w, command);
      if (w.dirty && !w.closing) {
        present(w, frame);
      }
    }
    if (d.idle_wait != nullptr) {
      d.idle_wait(IDLE_WAIT_MS);
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  const int count = argc - 1;
  const char* const* items = argv + 1;
  if (asks_for_help(count, items)) {
    std::fputs(USAGE, stdout);
    return 0;
  }
  if (os::machine_start() != 0) {
    std::fprintf(stderr, "autorun: the Windows machine cannot be used: %s\n", os::last_error_text().c_str());
    return 1;
  }
  os::Mutex mutex;
  if (os::mutex_create(MUTEX_NAME, mutex) != 0) {
    std::fprintf(stderr, "autorun: %s\n", os::last_error_text().c_str());
    return 1;
  }
  if (mutex.already_exists) {
    os::mutex_close(mutex);
    return 0;
  }
  if (devices_start(count, items, DevicesFor::desktop_window) != 0) {
    os::mutex_close(mutex);
    return 1;
  }
  int status = 1;
  AutorunWindow window;
  if (autorun_window_create(window, count, items)) {
    const Device& d = device();
    if (d.window_create(window.title.c_str()) == 0 &&
        d.display_open(window.background->width, window.background->height) == 0) {
      d.palette_set(window.background->palette.data());
      if (window.icon && d.window_icon) {
        d.window_icon(window.icon->rgba.data(), window.icon->width, window.icon->height);
      }
      run(window);
      d.display_close();
      status = 0;
    } else {
      std::fprintf(stderr, "autorun: the window cannot be opened\n");
    }
  }
  autorun_window_destroy(window);
  devices_stop();
  os::mutex_close(mutex);
  return status;
}
