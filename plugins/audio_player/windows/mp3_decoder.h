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

// Keeps COM and Media Foundation started on the calling thread while it lives. Nests freely.
class MediaFoundation {
 public:
  MediaFoundation();
  ~MediaFoundation();

  MediaFoundation(const MediaFoundation&) = delete;
  MediaFoundation& operator=(const MediaFoundation&) = delete;

 private:
  bool uninitializeCom_ = false;
};

// Throws std::runtime_error naming the step that failed and its HRESULT.
Pcm decodeMp3(std::span<const std::uint8_t> mp3);

}  // namespace audio_player
