/*
 * Forwards wave data to one presenter function that sound_set_presenter stores; without one, or
 * with empty data, sound_play returns false.
 */
#include "os/sound.h"

namespace os {
namespace {

SoundPresenter presenter = nullptr;

} // namespace

void sound_set_presenter(SoundPresenter chosen) {
  presenter = chosen;
}

bool sound_play(const std::uint8_t* wave, std::size_t size) {
  if (presenter == nullptr || wave == nullptr || size == 0) {
    return false;
  }
  return presenter(wave, size);
}

} // namespace os
