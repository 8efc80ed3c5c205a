// The SDL device's sound presenter on SDL's dummy audio driver: a WAVE image
// from memory plays, anything else does not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "os/sound.h"
#include "platform/sdl/sdl_presenters.h"

namespace {

void put16(std::vector<std::uint8_t>& out, unsigned v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put32(std::vector<std::uint8_t>& out, unsigned v) {
  put16(out, v & 0xFFFF);
  put16(out, v >> 16);
}
void put_tag(std::vector<std::uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<std::uint8_t>(tag[i]));
  }
}

// A RIFF WAVE file of 8-bit mono PCM at 11025 Hz: a short square wave.
std::vector<std::uint8_t> wave_file(unsigned samples) {
  std::vector<std::uint8_t> out;
  put_tag(out, "RIFF");
  put32(out, 36 + samples);
  put_tag(out, "WAVE");
  put_tag(out, "fmt ");
  put32(out, 16);
  put16(out, 1);     // PCM
  put16(out, 1);     // mono
  put32(out, 11025); // samples a second
  put32(out, 11025); // bytes a second
  put16(out, 1);     // block align
  put16(out, 8);     // bits a sample
  put_tag(out, "data");
  put32(out, samples);
  for (unsigned i = 0; i < samples; ++i) {
    out.push_back(i / 25 % 2 ? 0xC0 : 0x40);
  }
  return out;
}

TEST(SdlSound, PlaysAWaveImageAndRefusesOtherBytes) {
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  sdl_presenters_install(nullptr);
  const std::vector<std::uint8_t> wave = wave_file(2205);
  EXPECT_TRUE(os::sound_play(wave.data(), wave.size()));
  // A second sound replaces the first.
  EXPECT_TRUE(os::sound_play(wave.data(), wave.size()));

  std::vector<std::uint8_t> damaged = wave;
  std::memcpy(damaged.data() + 8, "WAVX", 4);
  EXPECT_FALSE(os::sound_play(damaged.data(), damaged.size()));
  const std::vector<std::uint8_t> text(100, 'x');
  EXPECT_FALSE(os::sound_play(text.data(), text.size()));
  sdl_presenters_remove();
  EXPECT_FALSE(os::sound_play(wave.data(), wave.size()));
}

} // namespace
