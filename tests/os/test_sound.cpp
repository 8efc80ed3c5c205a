/*
 * Checks that sound_play reports failure while no presenter is installed, passes the wave to an
 * installed one, and returns that presenter's answer. The accept presenter records each size it
 * receives in played.
 */
#include "os/sound.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<std::size_t> played;
bool accept(const std::uint8_t*, std::size_t size) {
  played.push_back(size);
  return true;
}
bool refuse(const std::uint8_t*, std::size_t) {
  return false;
}

TEST(Sound, SilentWithoutPresenterAndPassedToOne) {
  const std::uint8_t wave[16] = {'R', 'I', 'F', 'F'};
  os::sound_set_presenter(nullptr);
  EXPECT_FALSE(os::sound_play(wave, sizeof wave));

  played.clear();
  os::sound_set_presenter(accept);
  EXPECT_TRUE(os::sound_play(wave, sizeof wave));
  // A zero size or a null buffer must fail without reaching the presenter, so played holds only
  // the single 16.
  EXPECT_FALSE(os::sound_play(wave, 0));
  EXPECT_FALSE(os::sound_play(nullptr, 16));
  EXPECT_EQ(played, std::vector<std::size_t>{16});

  os::sound_set_presenter(refuse);
  EXPECT_FALSE(os::sound_play(wave, sizeof wave));
  os::sound_set_presenter(nullptr);
}

} // namespace
