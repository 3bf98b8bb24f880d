#pragma once
// MP3 to PCM with Media Foundation's source reader, from bytes in memory: the whole clip at once,
// as signed 16-bit samples at the clip's own rate and channel count.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audio_player {

struct Pcm {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  std::vector<std::int16_t> samples;  // interleaved

  std::size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Keeps Media Foundation started while it lives; nests freely. Each decode starts it too, but
// one that stays started spares every decode the platform's start and shutdown.
class MediaFoundation {
 public:
  MediaFoundation();
  ~MediaFoundation();

  MediaFoundation(const MediaFoundation&) = delete;
  MediaFoundation& operator=(const MediaFoundation&) = delete;
};

// Throws std::runtime_error naming the step that failed and its HRESULT. COM is initialised on
// the calling thread for the call only, in the apartment the thread already has, if any.
Pcm decodeMp3(std::span<const std::uint8_t> mp3);

}  // namespace audio_player
