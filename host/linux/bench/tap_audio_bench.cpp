// Tap to the first audio sample: Lirra's application library in the engine, with the real audio
// player plug-in registered as the lirra host registers it, the shipped sentences imported into a
// store under a temporary HOME, and SDL's dummy audio driver, which pulls mixed audio at the
// real pace. A tap on the first row goes into SDL's event queue as a button press and release,
// and travels the whole real path: the engine's input translation, the toolkit's tap gesture,
// the drill controller's playMedia (stop, release, cache, source, resume), the plug-in channel to
// the platform thread, the MP3 decoder and the mixer.
//
// The first sample is seen where it leaves the mixer: a post-mix hook (Mix_SetPostMix) sees
// every buffer the mixer hands to the audio device. Two moments are noted after a tap: the first
// buffer mixed while the clip plays (the system's latency), and the first audible sample (what a
// listener waits for: the buffer that carries it, plus its place in that buffer; it adds the
// clip's own leading silence and the encoder's delay). A sample is audible from -40 dBFS on, so
// the codec's faint noise before speech does not count. The mixer works in buffers of 2048
// frames (46 ms at 44.1 kHz), pulled by the device one after the other, so both figures include
// the wait for the device's next pull, as a listener's would.
//
// The first tap also opens the audio device, which the plug-in does when it is first given a
// clip; it is reported on its own.
//
// Then the same taps at 0.7x and 1.3x, set as a learner sets them ("[" three times, then "]" six
// times): those clips are stretched in the mixer's music hook rather than played as music, so
// only the first audible sample is timed for them.

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "audio_player/audio_player_plugin.h"
#include "host/linux/bench/figures.h"
#include "host/linux/bench/lirra_process.h"
#include "testing/wait_until.h"
#include "plume/plume.h"

namespace lirra::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using testing::waitUntil;

constexpr int kTaps = 10;
// The middle of the list's first row in the 1280x720 window at scale 1. A tapped row grows (its
// texts double), so every tap goes to the first row, which stays under this point.
constexpr int kRowX = 640;
constexpr int kRowY = 100;
// A tapped sentence plays its first side, one second of silence and its second side; two seconds
// without a sample means it has ended.
constexpr auto kQuietAfterSentence = 2s;

constexpr int kSampleRate = 44100;
constexpr int kChannels = 2;
// -40 dBFS of 16-bit samples.
constexpr int kAudible = 328;

// Armed by a tap, disarmed by the hook once it has noted the moment.
std::atomic<bool> gClipArmed{false};
std::atomic<bool> gSoundArmed{false};
std::atomic<Clock::rep> gFirstClipBuffer{0};
std::atomic<Clock::rep> gFirstSound{0};
std::atomic<Clock::rep> gLastSound{0};

// Runs on the audio thread, which holds the device's lock; the mixer's own queries take that
// lock again, which SDL allows on the audio thread.
// The plug-in opens the mixer with 16-bit stereo samples in the machine's byte order.
void postMix(void*, Uint8* stream, int length) {
  const auto now = Clock::now();
  if (Mix_PlayingMusic() != 0 && gClipArmed.exchange(false)) gFirstClipBuffer = now.time_since_epoch().count();
  const auto* samples = reinterpret_cast<const Sint16*>(stream);
  const int count = length / static_cast<int>(sizeof(Sint16));
  int first = 0;
  while (first < count && std::abs(samples[first]) < kAudible) ++first;
  if (first == count) return;
  gLastSound = now.time_since_epoch().count();
  const auto offset = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(static_cast<double>(first / kChannels) / kSampleRate));
  if (gSoundArmed.exchange(false)) gFirstSound = (now + offset).time_since_epoch().count();
}

Clock::time_point at(Clock::rep ticks) { return Clock::time_point(Clock::duration(ticks)); }

void pushButton(Uint32 window, Uint32 type) {
  SDL_Event event{};
  event.type = type;
  event.button.windowID = window;
  event.button.which = 0;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
  event.button.clicks = 1;
  event.button.x = kRowX;
  event.button.y = kRowY;
  SDL_PushEvent(&event);
}

void pushKey(Uint32 window, SDL_Keycode key) {
  for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = window;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    event.key.keysym.sym = key;
    SDL_PushEvent(&event);
  }
}

struct Tap {
  double clipMs = -1;   // to the first buffer mixed from the clip (clips played as music only)
  double soundMs = -1;  // to the first audible sample
};

// Taps the first row and waits until its sentence has played; negative figures when no sound
// came within ten seconds. `music`: the clip plays as the mixer's music (at 1.0x).
Tap tap(Uint32 window, bool music = true) {
  gFirstClipBuffer = 0;
  gFirstSound = 0;
  pushButton(window, SDL_MOUSEBUTTONDOWN);
  gClipArmed = music;
  gSoundArmed = true;
  pushButton(window, SDL_MOUSEBUTTONUP);
  const auto tapped = Clock::now();
  const auto since = [tapped](Clock::rep moment) {
    return std::chrono::duration<double, std::milli>(at(moment) - tapped).count();
  };
  Tap figures;
  if (!waitUntil([music] { return gFirstSound != 0 && (!music || gFirstClipBuffer != 0); }, 10s, 1ms)) {
    gClipArmed = false;
    gSoundArmed = false;
    return figures;
  }
  if (music) figures.clipMs = since(gFirstClipBuffer);
  figures.soundMs = since(gFirstSound);
  waitUntil([] { return Clock::now() - at(gLastSound) > kQuietAfterSentence; }, 30s, 10ms);
  return figures;
}

struct Figures {
  Tap first;
  std::vector<double> laterClipMs;
  std::vector<double> laterSoundMs;
  std::vector<double> slowerSoundMs;  // at 0.7x
  std::vector<double> fasterSoundMs;  // at 1.3x
  std::string problem;
};

// kTaps taps; false (with the problem noted) when one played no sound.
bool taps(Uint32 window, bool music, std::vector<double>& soundMs, std::vector<double>* clipMs, Figures& figures) {
  for (int i = 0; i < kTaps; ++i) {
    const Tap later = tap(window, music);
    if (later.soundMs < 0) {
      figures.problem = "a tap played no sound";
      return false;
    }
    if (clipMs != nullptr) clipMs->push_back(later.clipMs);
    soundMs.push_back(later.soundMs);
  }
  return true;
}

void measure(PlumeViewControllerRef controller, const fs::path& home, Figures& figures) {
  if (PlumeViewControllerWaitForFirstFrame(controller, 60000) < 0) {
    figures.problem = "no first frame";
    return;
  }
  // The import has finished once the grade's box file stops changing; the list is then complete.
  waitForBoxToSettle(home, "listBox");
  const Uint32 window =
      SDL_GetWindowID(static_cast<SDL_Window*>(PlumeViewGetNativeWindow(PlumeViewControllerGetView(controller))));
  figures.first = tap(window);
  if (figures.first.soundMs < 0) {
    figures.problem = "the first tap played no sound";
    return;
  }
  if (!taps(window, true, figures.laterSoundMs, &figures.laterClipMs, figures)) return;
  // The keys go ahead of the next tap in the event queue, and so their speed reaches the player
  // ahead of that tap's clip.
  for (int i = 0; i < 3; ++i) pushKey(window, SDLK_LEFTBRACKET);
  if (!taps(window, false, figures.slowerSoundMs, nullptr, figures)) return;
  for (int i = 0; i < 6; ++i) pushKey(window, SDLK_RIGHTBRACKET);
  taps(window, false, figures.fasterSoundMs, nullptr, figures);
}

int run() {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  setenv("LIRRA_SCALE", "1", 1);
  std::string pattern = (fs::temp_directory_path() / "lirra_tap_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary HOME");
  const fs::path home = pattern;
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");

  PlumeEngineRef engine = PlumeEngineCreate("data/plume_assets", "data/icudtl.dat", "data/app.so", 0, nullptr);
  PlumeViewControllerRef controller = engine == nullptr ? nullptr : PlumeViewControllerCreate(1280, 720, engine);
  if (controller == nullptr) throw std::runtime_error("the engine could not start the application");
  AudioPlayerPluginRegisterWithRegistrar(PlumeEngineGetPluginRegistrar(engine, AUDIO_PLAYER_PLUGIN_NAME));
  Mix_SetPostMix(&postMix, nullptr);

  Figures figures;
  std::thread driver([&] {
    try {
      measure(controller, home, figures);
    } catch (const std::exception& error) {
      figures.problem = error.what();
    }
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
  });
  PlumeViewControllerRunLoop(controller);
  driver.join();
  PlumeViewControllerDestroy(controller);
  fs::remove_all(home);

  std::printf("tap to first audio sample, audio driver %s, 2048-frame mixer buffers\n", std::getenv("SDL_AUDIODRIVER"));
  std::printf("  %-58s %8.1f ms\n", "first tap (opens the device): to the clip's first buffer", figures.first.clipMs);
  std::printf("  %-58s %8.1f ms\n", "first tap (opens the device): to the first audible sample", figures.first.soundMs);
  printFigure("later taps: to the clip's first buffer", figures.laterClipMs, "ms");
  printFigure("later taps: to the first audible sample (goal 60 ms)", figures.laterSoundMs, "ms");
  printFigure("later taps at 0.7x: to the first audible sample (goal 60 ms)", figures.slowerSoundMs, "ms");
  printFigure("later taps at 1.3x: to the first audible sample (goal 60 ms)", figures.fasterSoundMs, "ms");
  if (!figures.problem.empty()) std::printf("  problem: %s\n", figures.problem.c_str());
  printMachineLoad();
  return 0;
}

}  // namespace
}  // namespace lirra::bench

int main() {
  try {
    return lirra::bench::run();
  } catch (const std::exception& error) {
    std::printf("tap to first audio sample: %s\n", error.what());
    return 0;
  }
}
