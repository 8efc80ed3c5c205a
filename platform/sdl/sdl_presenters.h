// The message boxes and the sound of os/, shown and played through SDL.
#pragma once

struct SDL_Window;

// `window` points at the device's window variable: boxes belong to the
// window once there is one.
void sdl_presenters_install(SDL_Window* const* window);
void sdl_presenters_remove();
