// SDL's scancodes (USB usage numbers) and DirectInput's key numbers (set-1
// scan codes, plus 128 for the keys that follow 0xE0).
#pragma once

#include <SDL2/SDL_scancode.h>

#include <cstdint>

// 0 for a key DirectInput has no number for.
std::uint8_t sdl_key_dik(SDL_Scancode scancode);
// SDL_SCANCODE_UNKNOWN for a number no SDL key gives.
SDL_Scancode sdl_key_scancode(std::uint8_t dik);
