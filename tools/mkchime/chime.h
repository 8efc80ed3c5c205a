// The menu's start-up chime: a rising arpeggio of four bell-like notes
// (A4, C#5, E5, A5), each a few partials with an exponential decay, as
// 16-bit mono PCM in a RIFF WAVE file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int CHIME_RATE = 22050;     // samples per second
inline constexpr double CHIME_SECONDS = 1.6; // length of the sound
inline constexpr double CHIME_PEAK = 0.7;    // loudest sample, of full scale
struct ChimeNote {
  double start; // seconds
  double hertz;
};
inline constexpr std::array<ChimeNote, 4> CHIME_NOTES = {{
    {0.00, 440.00},
    {0.12, 554.37},
    {0.24, 659.26},
    {0.36, 880.00},
}};

// The samples, scaled so that the loudest is CHIME_PEAK of full scale,
// starting and ending in silence.
std::vector<std::int16_t> chime_samples();

// A canonical 44-byte-header WAVE file of 16-bit mono samples.
std::vector<std::uint8_t> wave_encode(const std::vector<std::int16_t>& samples, int rate);
