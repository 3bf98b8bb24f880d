#pragma once
// How long a played sound lasts and at what frequency, to hold a player's stretched clips to
// their speed and their pitch; and a tone to play. Test support.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace lirra::testing {

// -40 dBFS of 16-bit samples: the codec's faint noise around a clip stays below it.
inline constexpr int kAudible = 328;

// The frames from the first audible sample to the last, of interleaved samples with `channels`.
struct Span {
  std::size_t first = 0;
  std::size_t end = 0;
  std::size_t frames() const { return end - first; }
};

inline std::optional<Span> audibleSpan(std::span<const std::int16_t> samples, std::size_t channels) {
  const auto loud = [](std::int16_t s) { return std::abs(static_cast<int>(s)) >= kAudible; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  if (first == samples.end()) return std::nullopt;
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud).base();
  return Span{static_cast<std::size_t>(first - samples.begin()) / channels,
              static_cast<std::size_t>(last - samples.begin() + channels - 1) / channels};
}

// The sound's pitch: the median of the fundamental frequency over its voiced 20 ms stretches
// (first channel), found as YIN finds it, from 60 to 1000 Hz, weighed by their energy. A voice's strongest harmonic
// changes from one rendering to the next where its pitch does not, so speech is held to this.
// Nothing when no stretch is voiced.
inline std::optional<double> dominantFrequency(std::span<const std::int16_t> samples, std::size_t channels, Span frames,
                                               double sampleRate) {
  // A quarter of the rate (each sample the mean of four) is plenty below 1000 Hz and makes the
  // search sixteen times cheaper.
  constexpr std::size_t kDown = 4;
  const double rate = sampleRate / kDown;
  std::vector<double> x;
  for (std::size_t f = frames.first; f + kDown <= frames.end; f += kDown) {
    double sum = 0;
    for (std::size_t k = 0; k < kDown; ++k) sum += samples[(f + k) * channels];
    x.push_back(sum / kDown);
  }
  const auto window = static_cast<std::size_t>(0.02 * rate);
  const auto minLag = static_cast<std::size_t>(rate / 1000);
  const auto maxLag = static_cast<std::size_t>(rate / 60);
  // Each stretch's pitch with its energy: the median is weighed by energy, so that the faint
  // edges of syllables, voiced in one rendering and not in another, count for little.
  std::vector<std::pair<double, double>> pitches;
  double total = 0;
  std::vector<double> d(maxLag + 2);
  for (std::size_t t = 0; t + window + maxLag + 1 < x.size(); t += window / 2) {
    double energy = 0;
    for (std::size_t j = 0; j < window; ++j) energy += x[t + j] * x[t + j];
    if (std::sqrt(energy / static_cast<double>(window)) < kAudible) continue;
    // The cumulative mean normalised difference: 1 at no lag, near 0 at the period.
    double sum = 0;
    d[0] = 1;
    for (std::size_t lag = 1; lag <= maxLag + 1; ++lag) {
      double diff = 0;
      for (std::size_t j = 0; j < window; ++j) {
        const double delta = x[t + j] - x[t + j + lag];
        diff += delta * delta;
      }
      sum += diff;
      d[lag] = sum > 0 ? diff * static_cast<double>(lag) / sum : 1;
    }
    std::size_t lag = minLag;
    while (lag <= maxLag && d[lag] >= 0.15) ++lag;
    if (lag > maxLag) continue;  // unvoiced
    while (lag + 1 <= maxLag && d[lag + 1] < d[lag]) ++lag;
    const double bend = d[lag - 1] - 2 * d[lag] + d[lag + 1];
    const double offset = bend > 0 ? 0.5 * (d[lag - 1] - d[lag + 1]) / bend : 0;
    pitches.emplace_back(rate / (static_cast<double>(lag) + offset), energy);
    total += energy;
  }
  if (pitches.empty()) return std::nullopt;
  std::sort(pitches.begin(), pitches.end());
  double below = 0;
  for (const auto& [pitch, weight] : pitches) {
    below += weight;
    if (below >= total / 2) return pitch;
  }
  return pitches.back().first;
}

// `played` (of `channels` channels) is `clip` (of `clipChannels`, at 44.1 kHz) at `speed`: its
// sound lasts 1/`speed` as long, within 3 %, at the same pitch, within 2 %.
inline void expectPlayedAtSpeed(std::span<const std::int16_t> played, std::size_t channels,
                                std::span<const std::int16_t> clip, std::size_t clipChannels, double speed) {
  const auto clipSpan = audibleSpan(clip, clipChannels);
  const auto playedSpan = audibleSpan(played, channels);
  ASSERT_TRUE(clipSpan);
  ASSERT_TRUE(playedSpan) << "nothing audible was played";
  const double lasts = static_cast<double>(playedSpan->frames()) / static_cast<double>(clipSpan->frames());
  EXPECT_NEAR(lasts * speed, 1, 0.03) << "lasts " << lasts << " times as long";
  const auto clipPitch = dominantFrequency(clip, clipChannels, *clipSpan, 44100);
  const auto playedPitch = dominantFrequency(played, channels, *playedSpan, 44100);
  ASSERT_TRUE(clipPitch && playedPitch);
  EXPECT_NEAR(*playedPitch / *clipPitch, 1, 0.02) << *playedPitch << " Hz against " << *clipPitch << " Hz";
  // The measured figures, for the record of how close the stretch comes, not only whether it passes.
  std::printf("played at %.1fx: lasts %.4f times 1/speed, pitch %.1f Hz against %.1f Hz (%+.2f %%)\n", speed,
              lasts * speed, *playedPitch, *clipPitch, 100 * (*playedPitch / *clipPitch - 1));
}

// A WAV file of a sine tone at half of full scale with `silence` seconds before and after it,
// 16-bit mono.
inline std::vector<std::uint8_t> toneWav(double frequency, double seconds, double silence, std::uint32_t sampleRate) {
  const auto quiet = static_cast<std::size_t>(silence * sampleRate);
  const auto sounding = static_cast<std::size_t>(seconds * sampleRate);
  std::vector<std::int16_t> samples(quiet + sounding + quiet, 0);
  for (std::size_t i = 0; i < sounding; ++i) {
    samples[quiet + i] = static_cast<std::int16_t>(
        std::lround(16384 * std::sin(2 * std::numbers::pi * frequency * static_cast<double>(i) / sampleRate)));
  }
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  // Written in place into its whole size (GCC 12 misjudges a vector grown byte by byte here).
  std::vector<std::uint8_t> wav(44 + dataBytes);
  std::size_t at = 0;
  const auto put = [&](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) wav[at++] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  const auto text = [&](const char* four) {
    for (int i = 0; i < 4; ++i) wav[at++] = static_cast<std::uint8_t>(four[i]);
  };
  text("RIFF");
  put(36 + dataBytes, 4);
  text("WAVE");
  text("fmt ");
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(sampleRate, 4);
  put(sampleRate * 2, 4);
  put(2, 2);
  put(16, 2);
  text("data");
  put(dataBytes, 4);
  for (std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
  return wav;
}

}  // namespace lirra::testing
