// SDL's functions as this backend uses them, found in the SDL library the
// first time a real display, SDL's message boxes or its sound are wanted: a
// program that runs headless or unattended never loads SDL and the dozens
// of libraries it brings with it, which would cost every start a few
// milliseconds.
#pragma once

#include <SDL2/SDL.h>

#include <string>

// One member per SDL function the backend calls. Each is typed by decltype of SDL's own
// declaration in SDL2/SDL.h, so every call through the table is checked against SDL's prototype
// while building needs only SDL's header, not its library. The null defaults make a
// value-initialised SdlApi{} the empty table that sdl_api_load falls back to. Every member needs a
// matching name in sdl_api_load's entry list, or it stays null after loading.
struct SdlApi {
  // SDL's header defines SDL_BlitSurface as a macro for SDL_UpperBlit, so this member takes that
  // function's type; the loader looks it up under SDL_UpperBlit, since the library exports no
  // symbol by the macro's name.
  decltype(&::SDL_BlitSurface) BlitSurface = nullptr;
  decltype(&::SDL_ClearQueuedAudio) ClearQueuedAudio = nullptr;
  decltype(&::SDL_CloseAudioDevice) CloseAudioDevice = nullptr;
  decltype(&::SDL_CreateRGBSurfaceWithFormat) CreateRGBSurfaceWithFormat = nullptr;
  decltype(&::SDL_CreateRGBSurfaceWithFormatFrom) CreateRGBSurfaceWithFormatFrom = nullptr;
  decltype(&::SDL_CreateRenderer) CreateRenderer = nullptr;
  decltype(&::SDL_CreateTexture) CreateTexture = nullptr;
  decltype(&::SDL_CreateWindow) CreateWindow = nullptr;
  decltype(&::SDL_Delay) Delay = nullptr;
  decltype(&::SDL_DestroyRenderer) DestroyRenderer = nullptr;
  decltype(&::SDL_DestroyTexture) DestroyTexture = nullptr;
  decltype(&::SDL_DestroyWindow) DestroyWindow = nullptr;
  decltype(&::SDL_FreeSurface) FreeSurface = nullptr;
  decltype(&::SDL_FreeWAV) FreeWAV = nullptr;
  decltype(&::SDL_GetCurrentDisplayMode) GetCurrentDisplayMode = nullptr;
  decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver = nullptr;
  decltype(&::SDL_GetDesktopDisplayMode) GetDesktopDisplayMode = nullptr;
  // Returns SDL's last error text for the calling thread; the backend appends it to its own
  // messages after a failed call.
  decltype(&::SDL_GetError) GetError = nullptr;
  decltype(&::SDL_GetKeyFromScancode) GetKeyFromScancode = nullptr;
  decltype(&::SDL_GetModState) GetModState = nullptr;
  decltype(&::SDL_GetPixelFormatName) GetPixelFormatName = nullptr;
  decltype(&::SDL_GetRelativeMouseMode) GetRelativeMouseMode = nullptr;
  decltype(&::SDL_GetRendererOutputSize) GetRendererOutputSize = nullptr;
  // Milliseconds since SDL was initialised, as an unsigned 32-bit count; the backend's clock and
  // its frame spacing both use it, and differences computed by unsigned subtraction stay right
  // across a wraparound.
  decltype(&::SDL_GetTicks) GetTicks = nullptr;
  decltype(&::SDL_GetWindowDisplayIndex) GetWindowDisplayIndex = nullptr;
  decltype(&::SDL_GetWindowID) GetWindowID = nullptr;
  decltype(&::SDL_GetWindowSurface) GetWindowSurface = nullptr;
  decltype(&::SDL_HideWindow) HideWindow = nullptr;
  decltype(&::SDL_Init) Init = nullptr;
  decltype(&::SDL_InitSubSystem) InitSubSystem = nullptr;
  decltype(&::SDL_LoadWAV_RW) LoadWAV_RW = nullptr;
  decltype(&::SDL_LockSurface) LockSurface = nullptr;
  decltype(&::SDL_LockTexture) LockTexture = nullptr;
  decltype(&::SDL_OpenAudioDevice) OpenAudioDevice = nullptr;
  decltype(&::SDL_PauseAudioDevice) PauseAudioDevice = nullptr;
  decltype(&::SDL_PollEvent) PollEvent = nullptr;
  decltype(&::SDL_PumpEvents) PumpEvents = nullptr;
  // The backend feeds a script's keys, mouse and focus changes through this, into the same queue
  // that PollEvent later drains.
  decltype(&::SDL_PushEvent) PushEvent = nullptr;
  decltype(&::SDL_QueueAudio) QueueAudio = nullptr;
  decltype(&::SDL_Quit) Quit = nullptr;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem = nullptr;
  decltype(&::SDL_RWFromConstMem) RWFromConstMem = nullptr;
  decltype(&::SDL_RaiseWindow) RaiseWindow = nullptr;
  decltype(&::SDL_RenderClear) RenderClear = nullptr;
  decltype(&::SDL_RenderCopy) RenderCopy = nullptr;
  decltype(&::SDL_RenderPresent) RenderPresent = nullptr;
  decltype(&::SDL_RenderReadPixels) RenderReadPixels = nullptr;
  // SDL_SetError is variadic, and so is the pointer type taken from it, so calls pass printf-style
  // arguments as they would to SDL itself.
  decltype(&::SDL_SetError) SetError = nullptr;
  decltype(&::SDL_SetHint) SetHint = nullptr;
  decltype(&::SDL_SetPaletteColors) SetPaletteColors = nullptr;
  decltype(&::SDL_SetRelativeMouseMode) SetRelativeMouseMode = nullptr;
  decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor = nullptr;
  decltype(&::SDL_SetWindowFullscreen) SetWindowFullscreen = nullptr;
  decltype(&::SDL_SetWindowIcon) SetWindowIcon = nullptr;
  decltype(&::SDL_SetWindowPosition) SetWindowPosition = nullptr;
  decltype(&::SDL_SetWindowSize) SetWindowSize = nullptr;
  decltype(&::SDL_ShowMessageBox) ShowMessageBox = nullptr;
  decltype(&::SDL_ShowWindow) ShowWindow = nullptr;
  decltype(&::SDL_UnlockSurface) UnlockSurface = nullptr;
  decltype(&::SDL_UnlockTexture) UnlockTexture = nullptr;
  decltype(&::SDL_UpdateWindowSurface) UpdateWindowSurface = nullptr;
  decltype(&::SDL_UpdateWindowSurfaceRects) UpdateWindowSurfaceRects = nullptr;
  // With a null event pointer SDL waits until an event is queued or the timeout passes, without
  // removing the event, so the next PollEvent still sees it.
  decltype(&::SDL_WaitEventTimeout) WaitEventTimeout = nullptr;
  decltype(&::SDL_WasInit) WasInit = nullptr;
};

// Loads the library and finds its functions, once; false with `error`
// saying why when it cannot.
bool sdl_api_load(std::string& error);
// The functions, once sdl_api_load has succeeded.
const SdlApi& sdl_lib();
