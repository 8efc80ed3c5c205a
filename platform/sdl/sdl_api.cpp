/*
 * Loads the SDL 2 shared library at run time with dlopen and fills one file-wide table of function
 * pointers by looking up each symbol by name. sdl_api_load must return true before the table that
 * sdl_lib hands out is used: until then every pointer in it is null. Both functions share the
 * table and the loaded flag. Once a load has succeeded, later calls return at once and leave the
 * library untouched. A failed load leaves the table empty and an error message for the caller, so
 * a later call can try again.
 */
#include "platform/sdl/sdl_api.h"

#include <dlfcn.h>

namespace {

// The library's name as the system's loader knows it (its major version).
constexpr const char* SDL_LIBRARY = "libSDL2-2.0.so.0";

// The only table, filled in place by sdl_api_load and handed out by reference by sdl_lib.
SdlApi api;
// Set only after every symbol was found; a failed load leaves it false, so the next call starts
// over with a fresh dlopen.
bool loaded = false;

// Pairs an exported symbol name with the table member that receives its address; writing through
// slot fills that member of `api` through a void* view.
struct Entry {
  const char* name;
  void** slot;
};

} // namespace

bool sdl_api_load(std::string& error) {
  if (loaded) {
    return true;
  }
  // RTLD_LAZY defers binding each function to its first call; RTLD_LOCAL keeps SDL's symbols from
  // resolving references in libraries loaded later.
  void* library = dlopen(SDL_LIBRARY, RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    // dlerror can return null when no error was recorded; the message then names the library file
    // instead.
    const char* why = dlerror();
    error = std::string("SDL cannot be loaded: ") + (why != nullptr ? why : SDL_LIBRARY);
    return false;
  }
  // Each name must be the symbol the library exports, which need not match the member it fills:
  // SDL_UpperBlit fills BlitSurface. A member of SdlApi with no entry here stays null even after a
  // successful load.
  const Entry entries[] = {
      {"SDL_ClearQueuedAudio", reinterpret_cast<void**>(&api.ClearQueuedAudio)},
      {"SDL_CloseAudioDevice", reinterpret_cast<void**>(&api.CloseAudioDevice)},
      {"SDL_CreateRGBSurfaceWithFormat", reinterpret_cast<void**>(&api.CreateRGBSurfaceWithFormat)},
      {"SDL_CreateRGBSurfaceWithFormatFrom", reinterpret_cast<void**>(&api.CreateRGBSurfaceWithFormatFrom)},
      {"SDL_CreateRenderer", reinterpret_cast<void**>(&api.CreateRenderer)},
      {"SDL_CreateTexture", reinterpret_cast<void**>(&api.CreateTexture)},
      {"SDL_CreateWindow", reinterpret_cast<void**>(&api.CreateWindow)},
      {"SDL_Delay", reinterpret_cast<void**>(&api.Delay)},
      {"SDL_DestroyRenderer", reinterpret_cast<void**>(&api.DestroyRenderer)},
      {"SDL_DestroyTexture", reinterpret_cast<void**>(&api.DestroyTexture)},
      {"SDL_DestroyWindow", reinterpret_cast<void**>(&api.DestroyWindow)},
      {"SDL_FreeSurface", reinterpret_cast<void**>(&api.FreeSurface)},
      {"SDL_FreeWAV", reinterpret_cast<void**>(&api.FreeWAV)},
      {"SDL_GetCurrentDisplayMode", reinterpret_cast<void**>(&api.GetCurrentDisplayMode)},
      {"SDL_GetCurrentVideoDriver", reinterpret_cast<void**>(&api.GetCurrentVideoDriver)},
      {"SDL_GetDesktopDisplayMode", reinterpret_cast<void**>(&api.GetDesktopDisplayMode)},
      {"SDL_GetError", reinterpret_cast<void**>(&api.GetError)},
      {"SDL_GetKeyFromScancode", reinterpret_cast<void**>(&api.GetKeyFromScancode)},
      {"SDL_GetModState", reinterpret_cast<void**>(&api.GetModState)},
      {"SDL_GetPixelFormatName", reinterpret_cast<void**>(&api.GetPixelFormatName)},
      {"SDL_GetRelativeMouseMode", reinterpret_cast<void**>(&api.GetRelativeMouseMode)},
      {"SDL_GetRendererOutputSize", reinterpret_cast<void**>(&api.GetRendererOutputSize)},
      {"SDL_GetTicks", reinterpret_cast<void**>(&api.GetTicks)},
      {"SDL_GetWindowDisplayIndex", reinterpret_cast<void**>(&api.GetWindowDisplayIndex)},
      {"SDL_GetWindowID", reinterpret_cast<void**>(&api.GetWindowID)},
      {"SDL_GetWindowSurface", reinterpret_cast<void**>(&api.GetWindowSurface)},
      {"SDL_HideWindow", reinterpret_cast<void**>(&api.HideWindow)},
      {"SDL_Init", reinterpret_cast<void**>(&api.Init)},
      {"SDL_InitSubSystem", reinterpret_cast<void**>(&api.InitSubSystem)},
      {"SDL_LoadWAV_RW", reinterpret_cast<void**>(&api.LoadWAV_RW)},
      {"SDL_LockSurface", reinterpret_cast<void**>(&api.LockSurface)},
      {"SDL_LockTexture", reinterpret_cast<void**>(&api.LockTexture)},
      {"SDL_OpenAudioDevice", reinterpret_cast<void**>(&api.OpenAudioDevice)},
      {"SDL_PauseAudioDevice", reinterpret_cast<void**>(&api.PauseAudioDevice)},
      {"SDL_PollEvent", reinterpret_cast<void**>(&api.PollEvent)},
      {"SDL_PumpEvents", reinterpret_cast<void**>(&api.PumpEvents)},
      {"SDL_PushEvent", reinterpret_cast<void**>(&api.PushEvent)},
      {"SDL_QueueAudio", reinterpret_cast<void**>(&api.QueueAudio)},
      {"SDL_Quit", reinterpret_cast<void**>(&api.Quit)},
      {"SDL_QuitSubSystem", reinterpret_cast<void**>(&api.QuitSubSystem)},
      {"SDL_RWFromConstMem", reinterpret_cast<void**>(&api.RWFromConstMem)},
      {"SDL_RaiseWindow", reinterpret_cast<void**>(&api.RaiseWindow)},
      {"SDL_RenderClear", reinterpret_cast<void**>(&api.RenderClear)},
      {"SDL_RenderCopy", reinterpret_cast<void**>(&api.RenderCopy)},
      {"SDL_RenderPresent", reinterpret_cast<void**>(&api.RenderPresent)},
      {"SDL_RenderReadPixels", reinterpret_cast<void**>(&api.RenderReadPixels)},
      {"SDL_SetError", reinterpret_cast<void**>(&api.SetError)},
      {"SDL_SetHint", reinterpret_cast<void**>(&api.SetHint)},
      {"SDL_SetPaletteColors", reinterpret_cast<void**>(&api.SetPaletteColors)},
      {"SDL_SetRelativeMouseMode", reinterpret_cast<void**>(&api.SetRelativeMouseMode)},
      {"SDL_SetRenderDrawColor", reinterpret_cast<void**>(&api.SetRenderDrawColor)},
      {"SDL_SetWindowFullscreen", reinterpret_cast<void**>(&api.SetWindowFullscreen)},
      {"SDL_SetWindowIcon", reinterpret_cast<void**>(&api.SetWindowIcon)},
      {"SDL_SetWindowPosition", reinterpret_cast<void**>(&api.SetWindowPosition)},
      {"SDL_SetWindowSize", reinterpret_cast<void**>(&api.SetWindowSize)},
      {"SDL_ShowMessageBox", reinterpret_cast<void**>(&api.ShowMessageBox)},
      {"SDL_ShowWindow", reinterpret_cast<void**>(&api.ShowWindow)},
      {"SDL_UnlockSurface", reinterpret_cast<void**>(&api.UnlockSurface)},
      {"SDL_UnlockTexture", reinterpret_cast<void**>(&api.UnlockTexture)},
      {"SDL_UpdateWindowSurface", reinterpret_cast<void**>(&api.UpdateWindowSurface)},
      {"SDL_UpdateWindowSurfaceRects", reinterpret_cast<void**>(&api.UpdateWindowSurfaceRects)},
      {"SDL_UpperBlit", reinterpret_cast<void**>(&api.BlitSurface)},
      {"SDL_WaitEventTimeout", reinterpret_cast<void**>(&api.WaitEventTimeout)},
      {"SDL_WasInit", reinterpret_cast<void**>(&api.WasInit)},
  };
  // All or nothing: the first name the library lacks ends the load.
  for (const Entry& entry : entries) {
    *entry.slot = dlsym(library, entry.name);
    if (*entry.slot == nullptr) {
      error = std::string("the SDL library has no ") + entry.name;
      // Resets the pointers that earlier entries already filled, since they point into the library
      // closed on the next line.
      api = SdlApi{};
      // Drops this handle's reference taken by dlopen above.
      dlclose(library);
      return false;
    }
  }
  // The library stays loaded for the rest of the run.
  loaded = true;
  return true;
}

// Before a successful sdl_api_load every member is null, so callers must have seen it return true
// first.
const SdlApi& sdl_lib() {
  return api;
}
