// Sound as PlaySound from memory gave it: a WAVE file image played in the
// background. A display backend that can play sound installs a presenter;
// without one (a run without a display) nothing plays.
#pragma once

#include <cstddef>
#include <cstdint>

namespace os {

// Starts playing the WAVE image (RIFF "WAVE" file bytes, copied by the
// presenter if it keeps them) and returns at once: true when it plays.
using SoundPresenter = bool (*)(const std::uint8_t* wave, std::size_t size);

// nullptr returns to silence.
void sound_set_presenter(SoundPresenter presenter);

// Plays a WAVE image; false when it does not play (no presenter, or the
// presenter could not read or play it).
bool sound_play(const std::uint8_t* wave, std::size_t size);

} // namespace os
