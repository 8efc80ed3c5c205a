/*
 * Shows os/ message boxes with SDL_ShowMessageBox and plays os/ sounds as WAV data queued on one
 * SDL audio device. sdl_presenters_install hands show_box and play to os/. sdl_presenters_remove
 * takes them back and closes the device. The window pointer, and the open device with its format,
 * are file-level state shared across these calls.
 */
#include "platform/sdl/sdl_presenters.h"

#include "platform/sdl/sdl_api.h"

#include <cstdio>
#include <string>

#include "os/message_box.h"
#include "os/message_box_presenter.h"
#include "os/sound.h"
#include "platform/script_player.h"

namespace {

// Points at the device's window variable rather than at a window, so boxes pick up a window
// created after installing.
SDL_Window* const* owner = nullptr;
SDL_AudioDeviceID audio = 0;
SDL_AudioSpec audio_spec{};

int show_box(std::string_view text, std::string_view caption, std::uint32_t style) {
  // A scripted run answers from its script: nobody is there to click.
  if (player_active()) {
    return player_answer(style);
  }
  SDL_MessageBoxButtonData buttons[3]{};
  int count = 0;
  auto add = [&](int id, const char* label) { buttons[count++] = {0, id, label}; };
  // The low four bits choose the buttons, bits 4 to 7 the icon, and bits 8 to 11 the default
  // button.
  switch (style & 0xF) {
  case os::BOX_OKCANCEL:
    add(os::ANSWER_OK, "OK");
    add(os::ANSWER_CANCEL, "Cancel");
    break;
  case os::BOX_YESNOCANCEL:
    add(os::ANSWER_YES, "Yes");
    add(os::ANSWER_NO, "No");
    add(os::ANSWER_CANCEL, "Cancel");
    break;
  case os::BOX_YESNO:
    add(os::ANSWER_YES, "Yes");
    add(os::ANSWER_NO, "No");
    break;
  default:
    add(os::ANSWER_OK, "OK");
    break;
  }
  // A default index past the last button falls back to the first: index 2 on a Yes/No box marks
  // Yes.
  const int index = static_cast<int>((style >> 8) & 0xF);
  buttons[index < count ? index : 0].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
  // Escape gives Cancel, or the last button (No, or OK alone).
  buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;

  Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
  switch (style & 0xF0) {
  case os::BOX_ICONERROR:
    flags = SDL_MESSAGEBOX_ERROR;
    break;
  case os::BOX_ICONWARNING:
    flags = SDL_MESSAGEBOX_WARNING;
    break;
  default:
    break;
  }
  const std::string title(caption);
  const std::string message(text);
  const SDL_MessageBoxData data{
      flags, owner ? *owner : nullptr, title.c_str(), message.c_str(), count, buttons, nullptr};
  // The pointer is the program's own; give the system one back for the box.
  const SDL_bool relative = sdl_lib().GetRelativeMouseMode();
  sdl_lib().SetRelativeMouseMode(SDL_FALSE);
  int chosen = 0;
  if (sdl_lib().ShowMessageBox(&data, &chosen) != 0) {
    std::fprintf(stderr, "The message box cannot be shown: %s\n", sdl_lib().GetError());
    chosen = 0;
  }
  sdl_lib().SetRelativeMouseMode(relative);
  // A negative button id becomes 0, as a box that failed to show does.
  return chosen < 0 ? 0 : chosen;
}

bool same_format(const SDL_AudioSpec& a, const SDL_AudioSpec& b) {
  return a.freq == b.freq && a.format == b.format && a.channels == b.channels;
}

bool play(const std::uint8_t* wave, std::size_t size) {
  // RWFromConstMem takes an int size, so larger data is refused here rather than cut short by the
  // cast.
  if (size > 0x7FFFFFFF) {
    return false;
  }
  if (!sdl_lib().WasInit(SDL_INIT_AUDIO) && sdl_lib().InitSubSystem(SDL_INIT_AUDIO) != 0) {
    return false;
  }
  SDL_AudioSpec spec{};
  Uint8* samples = nullptr;
  Uint32 length = 0;
  // The 1 lets LoadWAV_RW close the memory stream itself, on failure too.
  if (!sdl_lib().LoadWAV_RW(sdl_lib().RWFromConstMem(wave, static_cast<int>(size)), 1, &spec, &samples,
                            &length)) {
    return false;
  }
  // A sound with another rate, sample format or channel count reopens the device; audio_spec keeps
  // what the device actually got.
  if (audio != 0 && !same_format(spec, audio_spec)) {
    sdl_lib().CloseAudioDevice(audio);
    audio = 0;
  }
  if (audio == 0) {
    // Without a callback the device runs in queue mode, fed by QueueAudio below.
    spec.callback = nullptr;
    audio = sdl_lib().OpenAudioDevice(nullptr, 0, &spec, &audio_spec, 0);
    if (audio == 0) {
      sdl_lib().FreeWAV(samples);
      return false;
    }
  }
  // A new sound stops the one playing, as PlaySound does.
  sdl_lib().ClearQueuedAudio(audio);
  const bool queued = sdl_lib().QueueAudio(audio, samples, length) == 0;
  sdl_lib().FreeWAV(samples);
  // Unpauses the device, since a newly opened one starts paused.
  sdl_lib().PauseAudioDevice(audio, 0);
  return queued;
}

} // namespace

void sdl_presenters_install(SDL_Window* const* window) {
  std::string why;
  // If the SDL library cannot be loaded, nothing is installed and owner stays unset.
  if (!sdl_api_load(why)) {
    return; // the default presenters stay
  }
  owner = window;
  os::message_box_set_presenter(show_box);
  os::sound_set_presenter(play);
}

void sdl_presenters_remove() {
  os::message_box_set_presenter(nullptr);
  os::sound_set_presenter(nullptr);
  if (audio != 0) {
    sdl_lib().CloseAudioDevice(audio);
    audio = 0;
  }
  owner = nullptr;
}
