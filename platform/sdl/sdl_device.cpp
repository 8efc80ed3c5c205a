#include "platform/sdl/sdl_device.h"

#include "platform/sdl/sdl_api.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <vector>

#include "os/message_box_presenter.h"
#include "os/sound.h"
#include "platform/device_queue.h"
#include "platform/pixel_convert.h"
#include "platform/png/png_file.h"
#include "platform/script_player.h"
#include "platform/sdl/sdl_keys.h"
#include "platform/sdl/sdl_presenters.h"

namespace {

// Mouse events the script pushes carry this instance number: their position
// is where the hot spot goes, not a movement.
constexpr Uint32 scripted_mouse = 0x5C219700;

// DirectInput keeps 32 keyboard records; later ones are lost until read.
constexpr std::size_t key_buffer_size = 32;

struct Rect {
  int left, top, right, bottom; // inclusive; empty when right < left
};

struct State {
  SdlOptions options;
  bool started = false;
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  std::array<std::uint32_t, 256> palette{};
  Rect dirty{0, 0, -1, -1};
  std::uint32_t last_present = 0;
  // The millisecond of the last look at the window's event queue, or none;
  // and whether the next pass looks again even within that millisecond
  // (the script put events there, or a wait for events ended).
  std::optional<std::uint32_t> last_poll;
  bool look_again = false;
  std::uint32_t frame_ms = 16;

  std::deque<WindowEvent> window_events;
  bool active = false;
  bool destroyed = false;
  std::deque<DeviceKeyEvent> keys;
  bool acquired = true;
  int dx = 0, dy = 0;
  unsigned buttons = 0;
  unsigned went_down = 0; // buttons pressed since the last read
  bool absolute = false;
  int x = 0, y = 0;
  unsigned scripted_buttons = 0;
};

State state;

void mark_all() {
  state.dirty = {0, 0, state.width - 1, state.height - 1};
}

// --- the window and the display -----------------------------------------------

int window_create(const char* title) {
  if (state.window) {
    return 0;
  }
  // Full screen, the window covers the desktop from the start, as the
  // main window takes the screen's size at creation: a window resized to
  // full screen later keeps drawing at its first size on some systems (a
  // display server without a window manager).
  int w = 640;
  int h = 480;
  Uint32 flags = SDL_WINDOW_HIDDEN;
  SDL_DisplayMode desktop{};
  if (!state.options.window && sdl_lib().GetDesktopDisplayMode(0, &desktop) == 0) {
    w = desktop.w;
    h = desktop.h;
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  const int where = state.options.desktop_pointer ? SDL_WINDOWPOS_CENTERED : SDL_WINDOWPOS_UNDEFINED;
  state.window = sdl_lib().CreateWindow(title ? title : "", where, where, w, h, flags);
  if (!state.window) {
    std::fprintf(stderr, "The window cannot be created: %s\n", sdl_lib().GetError());
    return -1;
  }
  return 0;
}

void drop_renderer();

void display_close() {
  drop_renderer();
  if (state.window) {
    sdl_lib().SetWindowFullscreen(state.window, 0);
    sdl_lib().HideWindow(state.window);
  }
  state.pixels.clear();
  state.width = state.height = 0;
}

void drop_renderer() {
  if (state.texture) {
    sdl_lib().DestroyTexture(state.texture);
    state.texture = nullptr;
  }
  if (state.renderer) {
    sdl_lib().DestroyRenderer(state.renderer);
    state.renderer = nullptr;
  }
}

// A renderer for the window as it is now, and the streaming texture the
// 8-bit image is converted into.
// A window that shows the image at its own size needs no scaling: SDL's
// software renderer puts it into the window's shared-memory image, and the
// OpenGL libraries are never loaded (where there is no graphics card, their
// software rasteriser takes longer to load than the installer to start).
// Scaled output goes through the accelerated renderer. A renderer named in
// the environment (SDL_RENDER_DRIVER) wins either way.
bool make_renderer() {
  drop_renderer();
  const bool unscaled = state.options.window && state.options.scale == 1;
  if (unscaled) {
    sdl_lib().SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    state.renderer = sdl_lib().CreateRenderer(state.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!state.renderer) {
    state.renderer = sdl_lib().CreateRenderer(state.window, -1, 0);
  }
  if (state.renderer) {
    state.texture = sdl_lib().CreateTexture(state.renderer, SDL_PIXELFORMAT_XRGB8888,
                                            SDL_TEXTUREACCESS_STREAMING, state.width, state.height);
  }
  mark_all();
  return state.texture != nullptr;
}

int display_open(int width, int height) {
  if (!state.window || width <= 0 || height <= 0 || width > 4096 || height > 4096) {
    return -1;
  }
  display_close();
  // The window is shown before it goes full screen: a hidden window's
  // switch waits until it is shown, and the renderer must find the size it
  // ends up with.
  if (state.options.window) {
    sdl_lib().SetWindowSize(state.window, width * state.options.scale, height * state.options.scale);
    if (state.options.desktop_pointer) {
      sdl_lib().SetWindowPosition(state.window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    }
  }
  sdl_lib().ShowWindow(state.window);
  if (!state.options.window &&
      sdl_lib().SetWindowFullscreen(state.window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
    std::fprintf(stderr, "The display cannot be switched to full screen: %s\n", sdl_lib().GetError());
    return -1;
  }
  sdl_lib().RaiseWindow(state.window);
  sdl_lib().PumpEvents();
  state.width = width;
  state.height = height;
  if (!make_renderer()) {
    std::fprintf(stderr, "The display cannot be drawn on: %s\n", sdl_lib().GetError());
    display_close();
    return -1;
  }
  state.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  SDL_DisplayMode mode{};
  const int display = sdl_lib().GetWindowDisplayIndex(state.window);
  const int rate =
      sdl_lib().GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 ? mode.refresh_rate : 0;
  state.frame_ms = static_cast<std::uint32_t>(1000 / (rate > 0 ? rate : 60));
  mark_all();
  return 0;
}

SurfaceLock surface_lock(DeviceSurface* surface) {
  if (state.pixels.empty()) {
    return SurfaceLock::failed;
  }
  surface->pixels = state.pixels.data();
  surface->pitch = state.width;
  return SurfaceLock::ok;
}

void surface_unlock(int left, int top, int right, int bottom) {
  left = std::max(left, 0);
  top = std::max(top, 0);
  right = std::min(right, state.width - 1);
  bottom = std::min(bottom, state.height - 1);
  if (right < left || bottom < top) {
    return;
  }
  Rect& d = state.dirty;
  if (d.right < d.left) {
    d = {left, top, right, bottom};
  } else {
    d = {std::min(d.left, left), std::min(d.top, top), std::max(d.right, right), std::max(d.bottom, bottom)};
  }
}

int surface_restore() {
  return state.pixels.empty() ? -1 : 0;
}

void palette_set(const std::uint8_t* rgb) {
  for (int i = 0; i < 256; ++i) {
    state.palette[i] = std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
  }
  mark_all();
}

// Where the image goes on the window: all of it in a window, the largest
// 4:3 rectangle in the middle on the full screen.
SDL_Rect target() {
  int w = 0;
  int h = 0;
  sdl_lib().GetRendererOutputSize(state.renderer, &w, &h);
  if (state.options.window) {
    return {0, 0, w, h};
  }
  int tw = w;
  int th = w * 3 / 4;
  if (th > h) {
    th = h;
    tw = h * 4 / 3;
  }
  return {(w - tw) / 2, (h - th) / 2, tw, th};
}

// Converts what changed into the texture and draws the frame (not yet shown).
bool draw_frame() {
  if (!state.renderer) {
    return false;
  }
  Rect& d = state.dirty;
  if (d.right >= d.left) {
    const SDL_Rect rect{d.left, d.top, d.right - d.left + 1, d.bottom - d.top + 1};
    void* out = nullptr;
    int pitch = 0;
    if (sdl_lib().LockTexture(state.texture, &rect, &out, &pitch) == 0) {
      pixel_convert_xrgb(state.pixels.data() + static_cast<std::ptrdiff_t>(d.top) * state.width + d.left,
                         state.width, static_cast<std::uint32_t*>(out), pitch, rect.w, rect.h,
                         state.palette.data());
      sdl_lib().UnlockTexture(state.texture);
    }
    d = {0, 0, -1, -1};
  }
  sdl_lib().SetRenderDrawColor(state.renderer, 0, 0, 0, 255);
  sdl_lib().RenderClear(state.renderer);
  const SDL_Rect to = target();
  sdl_lib().RenderCopy(state.renderer, state.texture, nullptr, &to);
  return true;
}

void present_if_due() {
  if (state.dirty.right < state.dirty.left || !state.renderer) {
    return;
  }
  const std::uint32_t now = sdl_lib().GetTicks();
  if (now - state.last_present < state.frame_ms) {
    return;
  }
  if (draw_frame()) {
    sdl_lib().RenderPresent(state.renderer);
  }
  state.last_present = now;
}

// --- events -------------------------------------------------------------------

void push_window_event(WindowEventKind kind) {
  state.window_events.push_back({kind, 0, 0, 0, 0});
}

void handle(const SDL_Event& e) {
  switch (e.type) {
  case SDL_QUIT:
    if (!state.destroyed) {
      state.destroyed = true;
      push_window_event(WindowEventKind::destroy);
    }
    break;
  case SDL_WINDOWEVENT:
    switch (e.window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      if (!state.active) {
        state.active = true;
        push_window_event(WindowEventKind::activate);
      }
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      if (state.active) {
        state.active = false;
        push_window_event(WindowEventKind::deactivate);
      }
      break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      mark_all();
      break;
    case SDL_WINDOWEVENT_CLOSE:
      if (!state.destroyed) {
        state.destroyed = true;
        push_window_event(WindowEventKind::destroy);
      }
      break;
    default:
      break;
    }
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP: {
    // The layer above makes its own repeats.
    if (e.key.repeat != 0 || !state.acquired) {
      break;
    }
    const std::uint8_t code = sdl_key_dik(e.key.keysym.scancode);
    if (code != 0 && state.keys.size() < key_buffer_size) {
      state.keys.push_back({code, e.type == SDL_KEYDOWN});
    }
    break;
  }
  case SDL_MOUSEMOTION:
    if (e.motion.which == scripted_mouse) {
      state.absolute = true;
      state.x = e.motion.x;
      state.y = e.motion.y;
      state.dx = state.dy = 0;
    } else if (state.options.desktop_pointer) {
      state.absolute = true;
      state.x = e.motion.x / state.options.scale;
      state.y = e.motion.y / state.options.scale;
    } else {
      state.dx += e.motion.xrel;
      state.dy += e.motion.yrel;
    }
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP: {
    const unsigned bit = e.button.button == SDL_BUTTON_LEFT    ? 1u
                         : e.button.button == SDL_BUTTON_RIGHT ? 2u
                                                               : 0u;
    if (e.type == SDL_MOUSEBUTTONDOWN) {
      state.buttons |= bit;
      state.went_down |= bit;
    } else {
      state.buttons &= ~bit;
    }
    break;
  }
  default:
    break;
  }
}

// --- the script, through SDL's event queue ------------------------------------------

void push(SDL_Event& e) {
  state.look_again = true;
  if (sdl_lib().PushEvent(&e) < 0) {
    std::fprintf(stderr, "A scripted event could not be queued: %s\n", sdl_lib().GetError());
  }
}

void script_key(std::uint8_t code, bool pressed) {
  SDL_Event e{};
  e.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = state.window ? sdl_lib().GetWindowID(state.window) : 0;
  e.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.scancode = sdl_key_scancode(code);
  e.key.keysym.sym = sdl_lib().GetKeyFromScancode(e.key.keysym.scancode);
  push(e);
}

void script_move(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.which = scripted_mouse;
  e.motion.x = x;
  e.motion.y = y;
  push(e);
}

void script_buttons(unsigned buttons) {
  const unsigned changed = buttons ^ state.scripted_buttons;
  for (const auto& [bit, button] : {std::pair{1u, SDL_BUTTON_LEFT}, std::pair{2u, SDL_BUTTON_RIGHT}}) {
    if (changed & bit) {
      SDL_Event e{};
      e.type = (buttons & bit) ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
      e.button.which = scripted_mouse;
      e.button.button = static_cast<Uint8>(button);
      e.button.state = (buttons & bit) ? SDL_PRESSED : SDL_RELEASED;
      push(e);
    }
  }
  state.scripted_buttons = buttons;
}

void script_focus(bool active) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = state.window ? sdl_lib().GetWindowID(state.window) : 0;
  e.window.event = active ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
  push(e);
}

// What the renderer shows: the frame drawn now, read back before it is shown.
bool script_shot(const std::string& file, std::string& error) {
  if (!state.renderer) {
    error = file + ": there is no display to take a picture of";
    return false;
  }
  draw_frame();
  const SDL_Rect to = target();
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(to.w) * to.h);
  if (sdl_lib().RenderReadPixels(state.renderer, &to, SDL_PIXELFORMAT_XRGB8888, rgb.data(), to.w * 4) != 0) {
    error = file + ": the display cannot be read back (" + sdl_lib().GetError() + ")";
    return false;
  }
  sdl_lib().RenderPresent(state.renderer);
  state.last_present = sdl_lib().GetTicks();
  return png_write_rgb(file, to.w, to.h, rgb.data(), to.w, error);
}

constexpr ScriptSinks sinks{
    .key = script_key,
    .move = script_move,
    .buttons = script_buttons,
    .focus = script_focus,
    .shot = script_shot,
};

void message_pass() {
  if (player_active()) {
    switch (player_pass(sdl_lib().GetTicks())) {
    case PlayerStatus::running:
      break;
    case PlayerStatus::idle_end:
      std::fprintf(stderr, "%s\n", player_idle_message().c_str());
      std::exit(3);
    case PlayerStatus::failed:
      std::exit(1);
    }
  }
  // Asking the display server for events costs a few system calls; a
  // program that passes here once per block it copies would spend more
  // time asking than copying. Once a millisecond is as often as events can
  // come from a person; what the script queued is taken in the same pass,
  // as the headless device does.
  const std::uint32_t now = sdl_lib().GetTicks();
  if (state.last_poll != now || state.look_again) {
    state.last_poll = now;
    state.look_again = false;
    SDL_Event e;
    while (sdl_lib().PollEvent(&e)) {
      handle(e);
    }
  }
  present_if_due();
}

// A person's event ends the wait at once. A playing script's events are
// due on the millisecond and go through the queue one pass at a time; a
// wait for events would leave a marker in the queue that ends the next
// pass's reading early and so takes two of them in one pass: a script only
// sleeps a millisecond.
void idle_wait(unsigned max_ms) {
  if (player_active()) {
    sdl_lib().Delay(1);
    return;
  }
  sdl_lib().WaitEventTimeout(nullptr, static_cast<int>(max_ms));
  state.look_again = true;
}

bool window_event_next(WindowEvent* event) {
  return device_queue_take(state.window_events, event);
}

// --- input ----------------------------------------------------------------------

bool keyboard_read(DeviceKeyEvent* event) {
  return state.acquired && device_queue_take(state.keys, event);
}

void keyboard_drain() {
  state.keys.clear();
}

unsigned lock_keys() {
  const SDL_Keymod mod = sdl_lib().GetModState();
  return ((mod & KMOD_NUM) ? DEVICE_NUM_LOCK : 0u) | ((mod & KMOD_CAPS) ? DEVICE_CAPS_LOCK : 0u) |
         ((mod & KMOD_SCROLL) ? DEVICE_SCROLL_LOCK : 0u);
}

bool mouse_read(DeviceMouseState* mouse) {
  if (!state.acquired) {
    return false;
  }
  // A click shorter than the time between two reads is seen down in this
  // read and up in the next one.
  *mouse = {state.dx, state.dy, state.buttons | state.went_down, state.absolute, state.x, state.y};
  state.went_down = 0;
  state.dx = state.dy = 0;
  state.absolute = false;
  return true;
}

void input_acquire(bool on) {
  state.acquired = on;
  // The exclusive mouse of DirectInput: the system pointer is captured
  // while the program has input (a desktop window keeps the desktop's).
  if (!state.options.desktop_pointer) {
    sdl_lib().SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  }
  if (!on) {
    state.keys.clear();
    state.buttons = 0;
    state.went_down = 0;
    state.dx = state.dy = 0;
  }
}

std::uint32_t clock_ms() {
  return sdl_lib().GetTicks();
}

void window_icon(const std::uint8_t* rgba, int width, int height) {
  if (!state.window || rgba == nullptr || width <= 0 || height <= 0) {
    return;
  }
  // SDL copies the pixels into the window's icon.
  SDL_Surface* icon = sdl_lib().CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height,
                                                               32, width * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon) {
    sdl_lib().SetWindowIcon(state.window, icon);
    sdl_lib().FreeSurface(icon);
  }
}

constexpr Device sdl{
    .name = "sdl",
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
    .idle_wait = idle_wait,
    .window_icon = window_icon,
};

// Why the display could not be opened, for a person to act on.
std::string open_failure() {
  std::string cause = sdl_lib().GetError();
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!display || !*display) && (!wayland || !*wayland)) {
    cause += " (no display server: DISPLAY is not set)";
  } else if (display && *display) {
    cause += std::string(" (DISPLAY is ") + display + ")";
  }
  return "the display cannot be opened: " + cause;
}

} // namespace

bool sdl_start(SdlOptions options, std::string& error) {
  if (state.started) {
    sdl_stop();
  }
  std::string why;
  if (!sdl_api_load(why)) {
    error = "the display cannot be opened: " + why;
    return false;
  }
  if (sdl_lib().Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = open_failure();
    return false;
  }
  // Without a display server SDL falls back to drivers that draw nowhere;
  // those count as no display unless asked for by name.
  const std::string driver = sdl_lib().GetCurrentVideoDriver() ? sdl_lib().GetCurrentVideoDriver() : "";
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
    sdl_lib().Quit();
    sdl_lib().SetError("only SDL's %s driver is available", driver.c_str());
    error = open_failure();
    return false;
  }
  state = State{};
  state.options = std::move(options);
  state.options.scale = std::clamp(state.options.scale, 1, 8);
  state.started = true;
  if (state.options.script) {
    player_start(std::move(*state.options.script), sinks, state.options.idle_ms, sdl_lib().GetTicks());
    state.options.script.reset();
  }
  device_use(sdl);
  sdl_presenters_install(&state.window);
  return true;
}

void sdl_stop() {
  if (!state.started) {
    return;
  }
  sdl_presenters_remove();
  player_stop();
  display_close();
  if (state.window) {
    sdl_lib().DestroyWindow(state.window);
  }
  device_use(device_null());
  state = State{};
  sdl_lib().Quit();
}

const Device& sdl_device() {
  return sdl;
}

void sdl_present_now() {
  if (state.dirty.right >= state.dirty.left && draw_frame()) {
    sdl_lib().RenderPresent(state.renderer);
    state.last_present = sdl_lib().GetTicks();
  }
}
