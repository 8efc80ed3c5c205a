/*
 * Synthesises a chime as 16-bit mono samples and wraps them in a WAV file. Each note in
 * CHIME_NOTES adds four decaying sine partials from its start time to the end, with a 5 ms linear
 * attack. The mix then fades linearly to silence over the last RELEASE seconds, and is scaled so
 * its largest magnitude becomes CHIME_PEAK of full scale.
 */
#include "tools/mkchime/chime.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tools/imaging/le_bytes.h"

namespace {

constexpr double ATTACK = 0.005; // seconds to full loudness
constexpr double RELEASE = 0.08; // the fade to silence at the end
constexpr double DECAY = 0.45;   // the fundamental's time constant
struct Partial {
  double ratio;
  double level;
  // Each partial's time constant is DECAY x decay_scale. The partial at 4.2 times the pitch decays
  // with 0.45 x 0.3 = 0.135 s.
  double decay_scale; // higher partials die away faster
};
// A bell's slightly inharmonic overtones.
constexpr std::array<Partial, 4> PARTIALS = {
    {{1.0, 1.0, 1.0}, {2.0, 0.35, 0.6}, {3.0, 0.12, 0.4}, {4.2, 0.07, 0.3}}};

} // namespace

std::vector<std::int16_t> chime_samples() {
  const auto count = static_cast<std::size_t>(CHIME_SECONDS * CHIME_RATE);
  std::vector<double> mixed(count, 0.0);
  for (const ChimeNote& note : CHIME_NOTES) {
    const auto first = static_cast<std::size_t>(note.start * CHIME_RATE);
    for (std::size_t i = first; i < count; ++i) {
      const double t = static_cast<double>(i - first) / CHIME_RATE;
      const double envelope = std::min(1.0, t / ATTACK);
      double value = 0.0;
      for (const Partial& partial : PARTIALS) {
        value += partial.level * std::exp(-t / (DECAY * partial.decay_scale)) *
                 std::sin(2.0 * std::numbers::pi * note.hertz * partial.ratio * t);
      }
      mixed[i] += envelope * value;
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    // This is the time left before the last sample, which is multiplied by 0. Only samples within
    // 0.08 s of the end are reduced.
    const double left = static_cast<double>(count - 1 - i) / CHIME_RATE;
    mixed[i] *= std::min(1.0, left / RELEASE);
  }
  double peak = 0.0;
  for (const double value : mixed) {
    peak = std::max(peak, std::abs(value));
  }
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    // Dividing by the peak puts the loudest sample at CHIME_PEAK x 32767 in magnitude.
    samples[i] = static_cast<std::int16_t>(std::lround(mixed[i] / peak * CHIME_PEAK * 32767.0));
  }
  return samples;
}

std::vector<std::uint8_t> wave_encode(const std::vector<std::int16_t>& samples, int rate) {
  // Two bytes per mono sample. The RIFF size 36 + data counts everything after the first 8 bytes
  // of the 44-byte header.
  const auto data_bytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + data_bytes);
  const auto tag = [&](const char(&four)[5]) {
    for (int i = 0; i < 4; ++i) {
      out.push_back(static_cast<std::uint8_t>(four[i]));
    }
  };
  tag("RIFF");
  put_le32(out, 36 + data_bytes);
  tag("WAVE");
  tag("fmt ");
  put_le32(out, 16);
  put_le16(out, 1); // PCM
  put_le16(out, 1); // mono
  put_le32(out, static_cast<std::uint32_t>(rate));
  put_le32(out, static_cast<std::uint32_t>(rate) * 2); // bytes per second
  put_le16(out, 2);                                    // bytes per frame
  put_le16(out, 16);                                   // bits per sample
  tag("data");
  put_le32(out, data_bytes);
  for (const std::int16_t sample : samples) {
    // The cast keeps the two's complement bits, so negative samples are written correctly in
    // little-endian order.
    put_le16(out, static_cast<std::uint16_t>(sample));
  }
  return out;
}
