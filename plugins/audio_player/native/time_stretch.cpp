#include "time_stretch.h"

#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace audio_player {

namespace {

static_assert(std::is_same_v<soundtouch::SAMPLETYPE, float>, "both platforms' SoundTouch works on float samples");

// Frames handed to or taken from the stretch at a time: small enough that the first read does
// little more than the stretch's own first sequence needs.
constexpr std::size_t kBlockFrames = 512;

// SoundTouch's settings for speech (its own suggestion, which its command-line tool uses for
// speech): short sequences joined after a short search. Its defaults, made for music, choose
// longer sequences as the tempo drops, which makes syllables echo at the slow speeds a learner
// wants most.
constexpr int kSequenceMs = 40;
constexpr int kSeekWindowMs = 15;
constexpr int kOverlapMs = 8;

constexpr float kScale = 32768.0f;

}  // namespace

StretchedClip::StretchedClip(std::vector<std::int16_t> samples, std::uint32_t sampleRate, std::uint16_t channels,
                             double speed)
    : samples_(std::move(samples)), channels_(channels), stretch_(std::make_unique<soundtouch::SoundTouch>()) {
  // SoundTouch throws on bad settings from inside its own library: checked here instead, so that
  // no exception has to cross a DLL's border.
  if (!protocol::isPlayableSpeed(speed)) throw std::invalid_argument("a speed from 0.5 to 1.5");
  if (channels < 1 || channels > SOUNDTOUCH_MAX_CHANNELS) throw std::invalid_argument("a clip of 1 to 16 channels");
  if (sampleRate == 0 || samples_.size() % channels != 0) throw std::invalid_argument("whole frames at a sample rate");
  stretch_->setSampleRate(sampleRate);
  stretch_->setChannels(channels);
  stretch_->setTempo(speed);
  stretch_->setSetting(SETTING_SEQUENCE_MS, kSequenceMs);
  stretch_->setSetting(SETTING_SEEKWINDOW_MS, kSeekWindowMs);
  stretch_->setSetting(SETTING_OVERLAP_MS, kOverlapMs);
  block_.resize(kBlockFrames * channels);
}

StretchedClip::~StretchedClip() = default;

bool StretchedClip::feed() {
  const std::size_t total = samples_.size() / channels_;
  if (nextFrame_ < total) {
    const std::size_t frames = std::min(kBlockFrames, total - nextFrame_);
    const std::int16_t* in = samples_.data() + nextFrame_ * channels_;
    for (std::size_t i = 0; i < frames * channels_; ++i) block_[i] = static_cast<float>(in[i]) / kScale;
    stretch_->putSamples(block_.data(), static_cast<unsigned>(frames));
    nextFrame_ += frames;
    return true;
  }
  if (!flushed_) {
    // Pushes out what the stretch still holds, cut to the clip's stretched length.
    stretch_->flush();
    flushed_ = true;
    return true;
  }
  return false;
}

std::size_t StretchedClip::read(std::int16_t* out, std::size_t frames) {
  std::size_t done = 0;
  while (done < frames) {
    if (stretch_->numSamples() == 0) {
      if (feed()) continue;
      ended_ = true;
      break;
    }
    const std::size_t want = std::min(kBlockFrames, frames - done);
    const std::size_t got = stretch_->receiveSamples(block_.data(), static_cast<unsigned>(want));
    std::int16_t* to = out + done * channels_;
    for (std::size_t i = 0; i < got * channels_; ++i) {
      const float scaled = std::round(block_[i] * kScale);
      to[i] = static_cast<std::int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
    }
    done += got;
  }
  return done;
}

void StretchedClip::rewind() {
  stretch_->clear();
  nextFrame_ = 0;
  flushed_ = false;
  ended_ = false;
}

}  // namespace audio_player
