// Other ways of showing an 8-bit frame on a real window, to measure the
// device's own way (a streaming texture through the renderer) against:
// SDL's own 8-bit blit to the window surface, and the platform's
// conversion straight into the window surface.
#pragma once

#include <cstdint>
#include <string>

enum class PresentWay : std::uint8_t {
  sdl_blit,       // SDL_BlitSurface from an 8-bit surface, SDL_UpdateWindowSurface
  window_surface, // pixel_convert_xrgb into the window surface, SDL_UpdateWindowSurface
};

struct PresentProbe;

// A window of width x height showing frames one way; nullptr with `error`
// when there is no display.
PresentProbe* present_probe_open(PresentWay way, int width, int height, std::string& error);
// Shows the rectangle (left, top, w, h) of an 8-bit frame (rows `width`
// bytes) through the palette (0x00RRGGBB entries).
void present_probe_frame(PresentProbe* probe, const std::uint8_t* pixels, const std::uint32_t* palette,
                         int left, int top, int w, int h);
void present_probe_close(PresentProbe* probe);
