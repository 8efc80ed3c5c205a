/*
 * Opens a window and shows 8-bit frames on it in one of two ways, as a yardstick for the renderer
 * path. A successful present_probe_open must come before any present_probe_frame. Each probe it
 * returns goes once to present_probe_close, which also ends the video subsystem that the open
 * started. Both ways write into the window surface, then update either the whole window or just
 * the changed rectangle.
 */
#include "platform/sdl/sdl_present_probe.h"

#include "platform/sdl/sdl_api.h"

#include <cstring>

#include "platform/pixel_convert.h"

// One open window and its drawing state. copied holds the last pixel buffer written into indexed,
// so frames passing that same buffer again skip the full copy.
struct PresentProbe {
  PresentWay way;
  int width, height;
  SDL_Window* window;
  SDL_Surface* indexed; // sdl_blit: the frame as an 8-bit surface, which a
                        // program of this kind would draw into directly
  const std::uint8_t* copied;
};

PresentProbe* present_probe_open(PresentWay way, int width, int height, std::string& error) {
  if (!sdl_api_load(error)) {
    return nullptr;
  }
  if (sdl_lib().InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = sdl_lib().GetError();
    return nullptr;
  }
  const std::string driver = sdl_lib().GetCurrentVideoDriver() ? sdl_lib().GetCurrentVideoDriver() : "";
  // These drivers have no real display to measure on, so the video subsystem is shut again before
  // failing.
  if (driver == "offscreen" || driver == "dummy") {
    sdl_lib().QuitSubSystem(SDL_INIT_VIDEO);
    error = "no display (only SDL's " + driver + " driver)";
    return nullptr;
  }
  auto* probe = new PresentProbe{way, width, height, nullptr, nullptr, nullptr};
  probe->window = sdl_lib().CreateWindow("present", 0, 0, width, height, SDL_WINDOW_SHOWN);
  if (probe->window && way == PresentWay::sdl_blit) {
    probe->indexed = sdl_lib().CreateRGBSurfaceWithFormat(0, width, height, 8, SDL_PIXELFORMAT_INDEX8);
  }
  SDL_Surface* screen = probe->window ? sdl_lib().GetWindowSurface(probe->window) : nullptr;
  // Every failure goes through present_probe_close, which copes with a null window or surface and
  // balances InitSubSystem.
  if (!screen || (way == PresentWay::sdl_blit && !probe->indexed)) {
    error = sdl_lib().GetError();
    present_probe_close(probe);
    return nullptr;
  }
  // pixel_convert_xrgb writes 32-bit pixels, so any other window format is refused, and the error
  // gives its name.
  if (way == PresentWay::window_surface && screen->format->format != SDL_PIXELFORMAT_XRGB8888) {
    error = std::string("the window surface is ") + sdl_lib().GetPixelFormatName(screen->format->format);
    present_probe_close(probe);
    return nullptr;
  }
  return probe;
}

void present_probe_frame(PresentProbe* probe, const std::uint8_t* pixels, const std::uint32_t* palette,
                         int left, int top, int w, int h) {
  SDL_Surface* screen = sdl_lib().GetWindowSurface(probe->window);
  const SDL_Rect rect{left, top, w, h};
  if (probe->way == PresentWay::sdl_blit) {
    SDL_Color colours[256];
    for (int i = 0; i < 256; ++i) {
      // Each 0x00RRGGBB entry splits into bytes: 0x00FF8000 gives red 255, green 128, blue 0,
      // fully opaque.
      colours[i] = {static_cast<Uint8>(palette[i] >> 16), static_cast<Uint8>(palette[i] >> 8),
                    static_cast<Uint8>(palette[i]), 255};
    }
    sdl_lib().SetPaletteColors(probe->indexed->format->palette, colours, 0, 256);
    if (probe->copied != pixels) {
      for (int y = 0; y < probe->height; ++y) {
        std::memcpy(static_cast<Uint8*>(probe->indexed->pixels) + y * probe->indexed->pitch,
                    pixels + y * probe->width, static_cast<std::size_t>(probe->width));
      }
      probe->copied = pixels;
    }
    // SDL_BlitSurface may rewrite its destination rectangle, so it gets a copy and rect stays
    // intact for the update below.
    SDL_Rect to = rect;
    sdl_lib().BlitSurface(probe->indexed, &rect, screen, &to);
  } else {
    sdl_lib().LockSurface(screen);
    // Only the rectangle is converted: both pointers start at (left, top), with rows stepping by
    // the frame width and by the surface pitch.
    pixel_convert_xrgb(
        pixels + top * probe->width + left, probe->width,
        reinterpret_cast<std::uint32_t*>(static_cast<Uint8*>(screen->pixels) + top * screen->pitch) + left,
        screen->pitch, w, h, palette);
    sdl_lib().UnlockSurface(screen);
  }
  if (w == probe->width && h == probe->height) {
    sdl_lib().UpdateWindowSurface(probe->window);
  } else {
    sdl_lib().UpdateWindowSurfaceRects(probe->window, &rect, 1);
  }
  // Lets SDL handle the window's pending events between frames.
  sdl_lib().PumpEvents();
}

void present_probe_close(PresentProbe* probe) {
  if (probe->indexed) {
    sdl_lib().FreeSurface(probe->indexed);
  }
  if (probe->window) {
    sdl_lib().DestroyWindow(probe->window);
  }
  sdl_lib().QuitSubSystem(SDL_INIT_VIDEO);
  delete probe;
}
