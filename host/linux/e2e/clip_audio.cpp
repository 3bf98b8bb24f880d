/*
 * Turns MP3 clips and raw device recordings into interleaved 16-bit stereo samples and looks for
 * one inside the other. findSamples wants an exact run, findByLoudness compares curves of 10 ms
 * loudness, and soundBeforePause cuts out the first sound by level alone. Offsets passed in and
 * returned count single samples, not frames; only the pause counts frames. Returned spans view the
 * caller's samples, which must outlive them.
 */
#include "host/linux/e2e/clip_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "testing/sound_measures.h"

namespace lirra::e2e {
namespace {

// SDL_mixer decodes into the format of an open device; the silent one is enough for that.
class Mixer {
 public:
  Mixer() {
    // Set before SDL starts its audio, which is when the variable is read. It stays set in this
    // process, so a ChildProcess started later inherits it unless its own environment changes say
    // otherwise.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(std::string("no audio: ") + SDL_GetError());
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(static_cast<int>(kSampleRate), AUDIO_S16SYS, static_cast<int>(kChannels), 2048) != 0) {
      throw std::runtime_error(std::string("cannot open the mixer: ") + Mix_GetError());
    }
  }
  ~Mixer() {
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_Quit();
  }
};

}  // namespace

Samples decodeClip(const std::filesystem::path& mp3) {
  // Opened on the first call and kept until the program exits; if the constructor throws, the next
  // call tries again.
  static Mixer mixer;
  Mix_Chunk* chunk = Mix_LoadWAV(mp3.c_str());
  if (chunk == nullptr) throw std::runtime_error("cannot decode " + mp3.string() + ": " + Mix_GetError());
  const auto* first = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  // alen counts bytes: 8 bytes are 4 samples, or 2 stereo frames. They are copied out because the
  // chunk is freed next.
  Samples samples(first, first + chunk->alen / sizeof(std::int16_t));
  Mix_FreeChunk(chunk);
  return samples;
}

std::optional<std::span<const std::int16_t>> soundBeforePause(std::span<const std::int16_t> recording, std::size_t pause) {
  const std::size_t frames = recording.size() / kChannels;
  const auto audible = [&](std::size_t frame) {
    for (std::size_t c = 0; c < kChannels; ++c) {
      // One loud channel is enough to make the frame audible.
      if (std::abs(recording[frame * kChannels + c]) >= testing::kAudible) return true;
    }
    return false;
  };
  std::size_t frame = 0;
  while (frame < frames && !audible(frame)) ++frame;
  const std::size_t first = frame;
  std::size_t last = frame;
  for (; frame < frames; ++frame) {
    if (audible(frame)) {
      // Each audible frame restarts the count of quiet. With the last one at 10 and a pause of 3,
      // frame 13 ends the search, after quiet frames 11, 12 and 13. A shorter gap stays part of
      // the sound.
      last = frame;
    } else if (frame - last >= pause) {
      return recording.subspan(first * kChannels, (last + 1 - first) * kChannels);
    }
  }
  return std::nullopt;
}

std::span<const std::int16_t> withoutSilentEnds(std::span<const std::int16_t> clip) {
  std::size_t begin = 0;
  while (begin + kChannels <= clip.size() && silent(clip, begin, begin + kChannels)) begin += kChannels;
  // Drops half a frame at the end: 7 samples give 6. A wholly silent clip ends with begin equal to
  // end, an empty span.
  std::size_t end = clip.size() - clip.size() % kChannels;
  while (end >= begin + kChannels && silent(clip, end - kChannels, end)) end -= kChannels;
  return clip.subspan(begin, end - begin);
}

Samples readRecording(const std::filesystem::path& raw) {
  std::ifstream in(raw, std::ios::binary);
  if (!in) return {};
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The division drops an odd last byte, as a file still being written may have: 5 bytes give 2
  // samples.
  Samples samples(bytes.size() / sizeof(std::int16_t));
  std::copy_n(bytes.data(), samples.size() * sizeof(std::int16_t), reinterpret_cast<char*>(samples.data()));
  return samples;
}

std::optional<std::size_t> findSamples(std::span<const std::int16_t> haystack, std::span<const std::int16_t> needle,
                                       std::size_t from) {
  if (needle.empty() || from > haystack.size()) return std::nullopt;
  const auto found = std::search(haystack.begin() + static_cast<std::ptrdiff_t>(from), haystack.end(),
                                 std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
  if (found == haystack.end()) return std::nullopt;
  // Counted from the start of the haystack, not from `from`, so a caller can search on from it
  // directly.
  return static_cast<std::size_t>(found - haystack.begin());
}

bool silent(std::span<const std::int16_t> samples, std::size_t from, std::size_t to) {
  // Both ends are clamped to the samples there are; an empty or reversed range counts as silent.
  to = std::min(to, samples.size());
  return std::all_of(samples.begin() + static_cast<std::ptrdiff_t>(std::min(from, to)),
                     samples.begin() + static_cast<std::ptrdiff_t>(to), [](std::int16_t s) { return s == 0; });
}

namespace {

// Mean absolute sample of each 10 ms window, from sample `from` on.
std::vector<double> loudness(std::span<const std::int16_t> samples, std::size_t from) {
  // 44100 / 100 * 2 = 882 samples, which is 441 stereo frames.
  constexpr std::size_t kWindow = kSampleRate / 100 * kChannels;
  std::vector<double> windows;
  // Only whole windows count, so a clip under 882 samples has no loudness at all and
  // findByLoudness finds nothing.
  for (std::size_t at = from; at + kWindow <= samples.size(); at += kWindow) {
    double sum = 0;
    for (std::size_t i = at; i < at + kWindow; ++i) sum += std::abs(static_cast<int>(samples[i]));
    windows.push_back(sum / kWindow);
  }
  return windows;
}

// Pearson's correlation of `a` with the same number of values of `b` from `offset`.
double correlation(const std::vector<double>& a, const std::vector<double>& b, std::size_t offset) {
  const std::size_t n = a.size();
  double meanA = 0, meanB = 0;
  for (std::size_t i = 0; i < n; ++i) {
    meanA += a[i];
    meanB += b[offset + i];
  }
  meanA /= n;
  meanB /= n;
  double ab = 0, aa = 0, bb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = a[i] - meanA;
    const double y = b[offset + i] - meanB;
    ab += x * y;
    aa += x * x;
    bb += y * y;
  }
  // A flat curve has no spread, and dividing by it would give NaN; 0 counts as no agreement.
  return aa == 0 || bb == 0 ? 0 : ab / std::sqrt(aa * bb);
}

}  // namespace

std::optional<std::size_t> findByLoudness(std::span<const std::int16_t> recording, std::span<const std::int16_t> clip,
                                          std::size_t from, double agreement) {
  constexpr std::size_t kWindow = kSampleRate / 100 * kChannels;
  const std::vector<double> wanted = loudness(clip, 0);
  const std::vector<double> heard = loudness(recording, from);
  if (wanted.empty() || heard.size() < wanted.size()) return std::nullopt;
  for (std::size_t offset = 0; offset + wanted.size() <= heard.size(); ++offset) {
    // Takes the first offset that agrees well enough, not the best one. From sample 1000, offset 3
    // gives 1000 + 3 * 882 = 3646.
    if (correlation(wanted, heard, offset) >= agreement) return from + offset * kWindow;
  }
  return std::nullopt;
}

}  // namespace lirra::e2e
