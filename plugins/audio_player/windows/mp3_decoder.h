#pragma once
// MP3 to PCM with Media Foundation's source reader, from bytes in memory: the whole clip at once,
// as signed 16-bit samples at the clip's own rate and channel count.
//
// Media Foundation is looked up and started at the first decode, not when the plug-in loads:
// Windows N and KN editions without the Media Feature Pack, and Server editions, have no
// mfplat.dll, and a load-time import of it would keep the whole program from starting there.
// Without it every decode fails with SoundUnavailable and the rest of the program runs on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace audio_player {

// The Media Foundation functions a decode calls.
struct MediaFoundationApi;

struct Pcm {
  std::uint32_t sampleRate = 0;
  std::uint16_t channels = 0;
  std::vector<std::int16_t> samples;  // interleaved

  std::size_t frames() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Once started, Media Foundation stays started while the decoder lives: that spares every decode
// the platform's start and shutdown. One call at a time.
class Mp3Decoder {
 public:
  Mp3Decoder();
  // Shuts Media Foundation down if this decoder started it.
  ~Mp3Decoder();

  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  // Throws SoundUnavailable when Media Foundation is missing ("Sound needs the Media Feature
  // Pack") or does not start (its reason); the first such failure also writes one line with the
  // details to standard error, and the next decode looks again. Throws std::runtime_error naming
  // the step that failed and its HRESULT when the bytes do not decode. COM is initialised on the
  // calling thread for the call only, in the apartment the thread already has, if any.
  Pcm decode(std::span<const std::uint8_t> mp3);

 private:
  const MediaFoundationApi& started();

  const MediaFoundationApi* api_ = nullptr;  // set once this decoder started Media Foundation
  bool toldWhy_ = false;
};

}  // namespace audio_player
