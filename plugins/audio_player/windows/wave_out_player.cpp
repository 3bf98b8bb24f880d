#include "wave_out_player.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace audio_player {

namespace {

std::string waveOutError(const char* what, MMRESULT result) {
  char text[MAXERRORLENGTH] = {};
  if (waveOutGetErrorTextA(result, text, sizeof text) != MMSYSERR_NOERROR) {
    return std::string(what) + " (waveOut error " + std::to_string(result) + ")";
  }
  return std::string(what) + ": " + text;
}

WAVEFORMATEX formatOf(const Pcm& pcm) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = pcm.channels;
  format.nSamplesPerSec = pcm.sampleRate;
  format.wBitsPerSample = 16;
  format.nBlockAlign = static_cast<WORD>(pcm.channels * sizeof(std::int16_t));
  format.nAvgBytesPerSec = pcm.sampleRate * format.nBlockAlign;
  return format;
}

// Frames in each stretch buffer: about 93 ms at 44.1 kHz, so the four hold a third of a second
// ahead of what plays, while the first costs only its own share of the stretch.
constexpr std::size_t kStretchBufferFrames = 4096;

bool sameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b) {
  return a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec && a.wBitsPerSample == b.wBitsPerSample;
}

}  // namespace

std::unique_ptr<PlatformPlayer> makePlatformPlayer(PlatformPlayer::Completed completed) {
  return std::make_unique<WaveOutPlayer>(std::move(completed));
}

WaveOutPlayer::WaveOutPlayer(Completed completed)
    : completed_(std::move(completed)),
      deviceEvent_(CreateEventW(nullptr, FALSE, FALSE, nullptr)),
      quit_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
  if (deviceEvent_ == nullptr || quit_ == nullptr) {
    if (deviceEvent_ != nullptr) CloseHandle(deviceEvent_);
    if (quit_ != nullptr) CloseHandle(quit_);
    throw std::runtime_error("cannot create the audio player's events");
  }
  watcher_ = std::thread([this] { watch(); });
}

WaveOutPlayer::~WaveOutPlayer() {
  {
    std::lock_guard lock(mutex_);
    halt();
    clip_.reset();
    stretched_.reset();
    closeDevice();
  }
  SetEvent(quit_);
  watcher_.join();
  CloseHandle(deviceEvent_);
  CloseHandle(quit_);
}

void WaveOutPlayer::watch() {
  const HANDLE events[] = {quit_, deviceEvent_};
  while (WaitForMultipleObjects(2, events, FALSE, INFINITE) == WAIT_OBJECT_0 + 1) {
    std::optional<std::uint64_t> ended;
    {
      std::lock_guard lock(mutex_);
      if (playingToEnd_ && (stretched_ != nullptr ? refillStretched() : (header_.dwFlags & WHDR_DONE) != 0)) {
        playingToEnd_ = false;
        ended = play_;
      }
    }
    if (ended) completed_(*ended);
  }
}

void WaveOutPlayer::openDevice(const WAVEFORMATEX& format) {
  if (device_ != nullptr && sameFormat(format_, format)) return;
  closeDevice();
  if (waveOutGetNumDevs() == 0) throw SoundUnavailable("cannot open the audio device: there is none");
  HWAVEOUT device = nullptr;
  const MMRESULT opened = waveOutOpen(&device, WAVE_MAPPER, &format, reinterpret_cast<DWORD_PTR>(deviceEvent_), 0,
                                      CALLBACK_EVENT);
  if (opened != MMSYSERR_NOERROR) throw SoundUnavailable(waveOutError("cannot open the audio device", opened));
  device_ = device;
  format_ = format;
}

void WaveOutPlayer::closeDevice() {
  if (device_ == nullptr) return;
  waveOutClose(device_);
  device_ = nullptr;
}

void WaveOutPlayer::halt() {
  playingToEnd_ = false;
  if (!written_) return;
  // Returns the buffers at once, marked done; the device then stands at its start again.
  waveOutReset(device_);
  if (stretched_ != nullptr) {
    for (StretchBuffer& buffer : stretchBuffers_) {
      if (!buffer.queued) continue;
      waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
      buffer.queued = false;
    }
  } else {
    waveOutUnprepareHeader(device_, &header_, sizeof header_);
  }
  written_ = false;
}

bool WaveOutPlayer::writeStretched(std::size_t i) {
  StretchBuffer& buffer = stretchBuffers_[i];
  buffer.samples.resize(kStretchBufferFrames * format_.nChannels);
  const std::size_t frames = stretched_->read(buffer.samples.data(), kStretchBufferFrames);
  if (frames == 0) return false;
  buffer.header = WAVEHDR{};
  buffer.header.lpData = reinterpret_cast<LPSTR>(buffer.samples.data());
  buffer.header.dwBufferLength = static_cast<DWORD>(frames * format_.nBlockAlign);
  MMRESULT result = waveOutPrepareHeader(device_, &buffer.header, sizeof buffer.header);
  if (result != MMSYSERR_NOERROR) throw SoundUnavailable(waveOutError("cannot play", result));
  result = waveOutWrite(device_, &buffer.header, sizeof buffer.header);
  if (result != MMSYSERR_NOERROR) {
    waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
    throw SoundUnavailable(waveOutError("cannot play", result));
  }
  buffer.queued = true;
  written_ = true;
  return true;
}

bool WaveOutPlayer::refillStretched() {
  for (;;) {
    StretchBuffer& buffer = stretchBuffers_[oldest_];
    if (!buffer.queued || (buffer.header.dwFlags & WHDR_DONE) == 0) break;
    waveOutUnprepareHeader(device_, &buffer.header, sizeof buffer.header);
    buffer.queued = false;
    try {
      writeStretched(oldest_);
    } catch (const SoundUnavailable&) {
      // A device that refuses a buffer in the middle of a clip (unplugged) ends the clip there,
      // as it returns a whole clip's buffer; the next call finds the device gone.
    }
    oldest_ = (oldest_ + 1) % stretchBuffers_.size();
  }
  return std::none_of(stretchBuffers_.begin(), stretchBuffers_.end(), [](const StretchBuffer& b) { return b.queued; });
}

void WaveOutPlayer::load(std::shared_ptr<const Bytes> clip, const std::string& path, double speed) {
  Pcm pcm;
  try {
    pcm = decoder_.decode(*clip);
  } catch (const SoundUnavailable&) {
    throw;
  } catch (const std::runtime_error& error) {
    throw std::runtime_error("cannot decode " + path + ": " + error.what());
  }
  const WAVEFORMATEX format = formatOf(pcm);
  std::unique_ptr<StretchedClip> stretched;
  if (speed != 1) stretched = std::make_unique<StretchedClip>(std::move(pcm.samples), pcm.sampleRate, pcm.channels, speed);
  std::lock_guard lock(mutex_);
  halt();
  try {
    openDevice(format);
  } catch (const std::runtime_error&) {
    // The device went with its format; the clip before cannot play on without it.
    clip_.reset();
    stretched_.reset();
    throw;
  }
  if (stretched != nullptr) {
    clip_.reset();
    stretched_ = std::move(stretched);
    stretchedFormat_ = format;
  } else {
    stretched_.reset();
    clip_ = std::move(pcm);
  }
}

void WaveOutPlayer::resume(std::uint64_t play) {
  std::lock_guard lock(mutex_);
  if (!clip_ && stretched_ == nullptr) throw std::runtime_error("no source is set");
  play_ = play;
  if (playingToEnd_) return;
  // The clip played to its end before: it goes to the device again, from the start.
  halt();
  if (stretched_ != nullptr) {
    // A device let go of after a failure is opened again for the clip.
    openDevice(stretchedFormat_);
    stretched_->rewind();
    oldest_ = 0;
    try {
      // In order: the first buffer plays while the next ones are stretched.
      for (std::size_t i = 0; i < stretchBuffers_.size() && writeStretched(i); ++i) {
      }
    } catch (const SoundUnavailable&) {
      halt();
      closeDevice();
      throw;
    }
    playingToEnd_ = true;
    // A clip with no frames at all completes as an empty buffer would, through the waiting thread.
    if (!written_) SetEvent(deviceEvent_);
    return;
  }
  // A device let go of after a failure is opened again for the clip.
  openDevice(formatOf(*clip_));
  header_ = WAVEHDR{};
  header_.lpData = reinterpret_cast<LPSTR>(clip_->samples.data());
  header_.dwBufferLength = static_cast<DWORD>(clip_->samples.size() * sizeof(std::int16_t));
  MMRESULT result = waveOutPrepareHeader(device_, &header_, sizeof header_);
  if (result == MMSYSERR_NOERROR) {
    result = waveOutWrite(device_, &header_, sizeof header_);
    if (result != MMSYSERR_NOERROR) waveOutUnprepareHeader(device_, &header_, sizeof header_);
  }
  if (result != MMSYSERR_NOERROR) {
    // A device that was unplugged refuses every buffer from then on: it is let go of, and the
    // next call opens whichever device there is then.
    closeDevice();
    throw SoundUnavailable(waveOutError("cannot play", result));
  }
  written_ = true;
  playingToEnd_ = true;
}

void WaveOutPlayer::stop() {
  std::lock_guard lock(mutex_);
  halt();
}

void WaveOutPlayer::release() {
  std::lock_guard lock(mutex_);
  halt();
  clip_.reset();
  stretched_.reset();
}

}  // namespace audio_player
