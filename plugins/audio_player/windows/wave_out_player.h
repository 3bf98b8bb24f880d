#pragma once
// One clip at a time on Windows: Media Foundation decodes the whole clip to PCM when it is set
// (started at the first clip, so that the player can be made where it is missing), and waveOut
// plays it as one buffer, from its start on every resume after a stop or an end.
//
// The device returns the buffer both when the clip has played and when waveOutReset cuts it
// short; the player clears its "playing to the end" mark under its lock before it resets, so the
// thread that waits for returned buffers reports only a clip that ended by itself. Method calls
// come on the platform thread; the completion callback runs on that waiting thread.
//
// A device that cannot be opened, or that refuses a buffer (it was unplugged), fails the call with
// SoundUnavailable and is let go of; the next load or resume opens the device there is then.
//
// waveOut rather than a WASAPI client of our own: under Wine (where waveOut runs on the same
// audio clients) the first frame of a buffer written to an idle, open device reached ALSA in
// 4 to 9 ms, against 22 to 30 ms for an event-driven shared-mode client at its smallest buffer;
// and a whole clip given as one buffer needs no thread to feed it.
//
// A clip at another speed than 1 goes to the device in a few short buffers instead, stretched
// as they are written (time_stretch.h): the first as the playback starts, each next one by the
// waiting thread when the device hands a played one back. Stretching the whole clip first would
// hold the first sound back by the time that takes.

#include <windows.h>
// After windows.h:
#include <mmsystem.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "mp3_decoder.h"
#include "platform_player.h"
#include "time_stretch.h"

namespace audio_player {

class WaveOutPlayer final : public PlatformPlayer {
 public:
  explicit WaveOutPlayer(Completed completed);
  ~WaveOutPlayer() override;

  WaveOutPlayer(const WaveOutPlayer&) = delete;
  WaveOutPlayer& operator=(const WaveOutPlayer&) = delete;

  void load(std::shared_ptr<const Bytes> clip, const std::string& path, double speed) override;
  void resume(std::uint64_t play) override;
  void stop() override;
  void release() override;

 private:
  // The device, opened for `format` unless it already is; throws SoundUnavailable when there is
  // none.
  void openDevice(const WAVEFORMATEX& format);
  void closeDevice();
  // Takes the buffers back from the device; no completion. Caller holds mutex_.
  void halt();
  void watch();
  // Stretches the next piece of the clip into the stretch buffer `i` and gives it to the device;
  // false when the clip has no more. Caller holds mutex_.
  bool writeStretched(std::size_t i);
  // Takes back the stretch buffers the device has played, in the order they were written, and
  // refills them; true once the clip has been played to its end. Caller holds mutex_.
  bool refillStretched();

  Completed completed_;
  Mp3Decoder decoder_;
  // Signalled by the device when it opens, closes and returns a buffer; and to end watch().
  HANDLE deviceEvent_;
  HANDLE quit_;

  std::mutex mutex_;
  HWAVEOUT device_ = nullptr;
  WAVEFORMATEX format_{};
  std::optional<Pcm> clip_;
  WAVEHDR header_{};
  bool written_ = false;  // header_ or a stretch buffer is prepared and was given to the device
  bool playingToEnd_ = false;
  std::uint64_t play_ = 0;

  // The clip at another speed, and its buffers: each prepared and with the device while queued,
  // taken back in the order they were written, from `oldest_` on.
  struct StretchBuffer {
    std::vector<std::int16_t> samples;
    WAVEHDR header{};
    bool queued = false;
  };
  std::unique_ptr<StretchedClip> stretched_;
  WAVEFORMATEX stretchedFormat_{};
  std::array<StretchBuffer, 4> stretchBuffers_;
  std::size_t oldest_ = 0;

  // Last: it uses everything above.
  std::thread watcher_;
};

}  // namespace audio_player
