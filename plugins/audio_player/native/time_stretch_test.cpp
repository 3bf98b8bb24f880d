// The stretch on its own: a tone at every end of the speed range keeps its frequency and lasts as
// long as its speed says, and the pieces a device asks for add up to the same sound.

#include "time_stretch.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "testing/sound_measures.h"

namespace audio_player {
namespace {

using lirra::testing::audibleSpan;
using lirra::testing::dominantFrequency;
using lirra::testing::toneWav;

constexpr std::uint32_t kRate = 44100;

// Two seconds of 440 Hz between a tenth of a second of silence, as interleaved samples.
std::vector<std::int16_t> tone(std::uint16_t channels) {
  const std::vector<std::uint8_t> wav = toneWav(440, 2, 0.1, kRate);
  // The samples start after a 44-byte WAV header.
  const std::size_t header = 44;
  std::vector<std::int16_t> samples;
  // Steps by whole 16-bit samples; the bound on i + 1 keeps an odd last byte from being read past
  // the end.
  for (std::size_t i = header; i + 1 < wav.size(); i += 2) {
    std::int16_t sample;
    std::memcpy(&sample, &wav[i], sizeof sample);
    // Every channel gets the same sample, so a frame of two channels is one value twice.
    for (std::uint16_t c = 0; c < channels; ++c) samples.push_back(sample);
  }
  return samples;
}

// Reads until a piece comes back short, which happens only at the clip's end. When the length is
// an exact multiple of `piece`, a read of zero frames ends the loop instead. Either way the clip
// has ended afterwards.
std::vector<std::int16_t> readAll(StretchedClip& clip, std::size_t piece) {
  std::vector<std::int16_t> out;
  std::vector<std::int16_t> buffer(piece * clip.channels());
  while (std::size_t frames = clip.read(buffer.data(), piece)) {
    out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(frames * clip.channels()));
    if (frames < piece) break;
  }
  return out;
}

TEST(StretchedClip, ATuneKeepsItsFrequencyAndLastsAsLongAsItsSpeedSays) {
  const struct {
    double speed;
    std::uint16_t channels;
  } cases[] = {{0.5, 1}, {0.7, 1}, {0.7, 2}, {1.3, 2}, {1.5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.speed << "x, " << c.channels << " channels");
    const std::vector<std::int16_t> input = tone(c.channels);
    StretchedClip clip(input, kRate, c.channels, c.speed);
    const std::vector<std::int16_t> output = readAll(clip, 2048);
    EXPECT_TRUE(clip.ended());
    // Sizes count samples over all channels, so the tolerance of `channels` is one frame.
    EXPECT_NEAR(static_cast<double>(output.size()), static_cast<double>(input.size()) / c.speed, c.channels);
    const auto span = audibleSpan(output, c.channels);
    ASSERT_TRUE(span);
    // Only the audible part is measured: at 0.5 the two seconds of tone must last four, within 3
    // percent, or 0.12 seconds.
    EXPECT_NEAR(static_cast<double>(span->frames()) / kRate, 2 / c.speed, 0.03 * 2 / c.speed);
    const auto frequency = dominantFrequency(output, c.channels, *span, kRate);
    ASSERT_TRUE(frequency);
    // Within 8.8 Hz of 440. Merely playing the samples slower would fail: at 0.7 the tone would
    // drop to 308 Hz.
    EXPECT_NEAR(*frequency, 440, 0.02 * 440);
    std::printf("%.1fx, %u channels: lasts %.4f times 1/speed, %.1f Hz against 440 Hz\n", c.speed,
                static_cast<unsigned>(c.channels), static_cast<double>(span->frames()) / kRate * c.speed / 2, *frequency);
  }
}

TEST(StretchedClip, ThePiecesADeviceAsksForAddUpToTheSameSoundEachTimeItPlays) {
  const std::vector<std::int16_t> input = tone(2);
  StretchedClip whole(input, kRate, 2, 0.7);
  // One read takes the whole clip: the sample count, used as a number of frames, is twice the
  // stereo input's frames, while 0.7 stretches them only about 1.43 times.
  const std::vector<std::int16_t> expected = readAll(whole, input.size());
  // The stretch works in blocks of 512 frames: 1 and 441 end inside a block, and 4096 spans
  // several.
  for (std::size_t piece : {1, 441, 4096}) {
    SCOPED_TRACE(piece);
    StretchedClip clip(input, kRate, 2, 0.7);
    EXPECT_EQ(readAll(clip, piece), expected);
    std::int16_t after[2];
    EXPECT_EQ(clip.read(after, 1), 0u);
    // Played again from its start.
    clip.rewind();
    EXPECT_FALSE(clip.ended());
    // Equal to the last sample, so nothing the stretch held from the first pass may leak into the
    // second.
    EXPECT_EQ(readAll(clip, piece), expected);
  }
}

TEST(StretchedClip, RefusesWhatItCannotPlay) {
  const std::vector<std::int16_t> stereo = tone(2);
  EXPECT_THROW(StretchedClip(stereo, kRate, 2, 0.4), std::invalid_argument);
  EXPECT_THROW(StretchedClip(stereo, kRate, 2, 1.6), std::invalid_argument);
  EXPECT_THROW(StretchedClip(stereo, kRate, 2, std::numeric_limits<double>::quiet_NaN()), std::invalid_argument);
  // The constructor checks the channel count before it divides by it, so zero ends in this
  // exception.
  EXPECT_THROW(StretchedClip(stereo, kRate, 0, 0.7), std::invalid_argument);
  EXPECT_THROW(StretchedClip(stereo, 0, 2, 0.7), std::invalid_argument);
  // Three samples do not fill whole stereo frames.
  EXPECT_THROW(StretchedClip(std::vector<std::int16_t>(3), kRate, 2, 0.7), std::invalid_argument);
}

}  // namespace
}  // namespace audio_player
