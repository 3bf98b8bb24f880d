#pragma once
// The samples lirra's audio plug-in sends to the sound device, as SDL's disk audio driver records
// them, and the samples each shipped clip should come out as.
//
// Both sides use SDL_mixer with the plug-in's device format (44.1 kHz, signed 16-bit, stereo),
// so a clip that really played appears in the recording sample for sample.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace lirra::e2e {

using Samples = std::vector<std::int16_t>;

// Interleaved stereo frames per second of the plug-in's device.
constexpr std::size_t kSampleRate = 44100;
constexpr std::size_t kChannels = 2;

// Decodes an MP3 clip to the device format.
Samples decodeClip(const std::filesystem::path& mp3);

// The clip without the silence at its two ends, where the recording's own silence between clips
// blurs the boundary; whole stereo frames, so it stays aligned with the recording's frames.
std::span<const std::int16_t> withoutSilentEnds(std::span<const std::int16_t> clip);

// The samples the disk driver has written so far.
Samples readRecording(const std::filesystem::path& raw);

// Where `needle` first occurs in `haystack` at or after sample `from`.
std::optional<std::size_t> findSamples(std::span<const std::int16_t> haystack, std::span<const std::int16_t> needle,
                                       std::size_t from);

// Where `clip` sounds in `recording`, at or after sample `from`, judged by loudness rather than
// sample for sample: for a player that decodes MP3 with another decoder (Media Foundation under
// Wine), whose samples differ in their last bits. The loudness of both, in 10 ms windows, must
// correlate at `agreement` or better; the result is the start of the first such window (a
// multiple of the window, so within 10 ms of the clip's start).
std::optional<std::size_t> findByLoudness(std::span<const std::int16_t> recording, std::span<const std::int16_t> clip,
                                          std::size_t from, double agreement = 0.9);

// The samples of the first sound in `recording`, from its first audible frame (-40 dBFS) to its
// last, once at least `pause` frames of quiet have followed it: a clip up to the pause after it.
// Nothing until such a quiet has come.
std::optional<std::span<const std::int16_t>> soundBeforePause(std::span<const std::int16_t> recording, std::size_t pause);

// Whether every sample in [from, to) is silence.
bool silent(std::span<const std::int16_t> samples, std::size_t from, std::size_t to);

}  // namespace lirra::e2e
