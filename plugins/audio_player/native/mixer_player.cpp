#include "mixer_player.h"

#include <mutex>
#include <stdexcept>

namespace audio_player {

namespace {

// The mixer's hook is a plain function; it reaches the one player through this.
std::mutex gHookMutex;
MixerPlayer* gPlayer = nullptr;

std::runtime_error mixerError(const std::string& what) { return std::runtime_error(what + ": " + Mix_GetError()); }

// SDL's own words say what is missing ("Audio target 'x' not available", "Couldn't open ...").
SoundUnavailable noDevice() { return SoundUnavailable(SDL_GetError()); }

}  // namespace

std::unique_ptr<PlatformPlayer> makePlatformPlayer(PlatformPlayer::Completed completed) {
  return std::make_unique<MixerPlayer>(std::move(completed));
}

MixerPlayer::MixerPlayer(Completed completed) : completed_(std::move(completed)) {}

MixerPlayer::~MixerPlayer() {
  release();
  closeAudio();
}

void MixerPlayer::openAudio() {
  if (audioOpen_) return;
  // Watched from before the device opens: its audio thread starts inside Mix_OpenAudio and may
  // find it gone at its first write, before that call returns.
  deviceLost_ = false;
  SDL_AddEventWatch(&MixerPlayer::watchDevices, this);
  // SDL reads its driver's settings here, so a device that was missing before is found now.
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    SDL_DelEventWatch(&MixerPlayer::watchDevices, this);
    throw noDevice();
  }
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    const SoundUnavailable error = noDevice();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_DelEventWatch(&MixerPlayer::watchDevices, this);
    throw error;
  }
  {
    std::lock_guard lock(gHookMutex);
    gPlayer = this;
  }
  Mix_HookMusicFinished(&MixerPlayer::finishedHook);
  audioOpen_ = true;
}

void MixerPlayer::closeAudio() {
  if (!audioOpen_) return;
  SDL_DelEventWatch(&MixerPlayer::watchDevices, this);
  Mix_HookMusicFinished(nullptr);
  {
    std::lock_guard lock(gHookMutex);
    gPlayer = nullptr;
  }
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  audioOpen_ = false;
}

int SDLCALL MixerPlayer::watchDevices(void* player, SDL_Event* event) {
  // This process opens one output device, the mixer's: any output that goes is that one.
  if (event->type == SDL_AUDIODEVICEREMOVED && event->adevice.iscapture == 0) {
    static_cast<MixerPlayer*>(player)->deviceLost_ = true;
  }
  return 0;
}

void MixerPlayer::checkDevice() {
  if (!audioOpen_ || !deviceLost_) return;
  release();
  closeAudio();
  throw SoundUnavailable("the sound device went away");
}

void MixerPlayer::finishedHook() {
  std::lock_guard lock(gHookMutex);
  // Mix_HaltMusic runs this hook too; only a clip still marked as playing ended by itself.
  if (gPlayer != nullptr && gPlayer->playingToEnd_) {
    gPlayer->playingToEnd_ = false;
    gPlayer->completed_(gPlayer->play_);
  }
}

void MixerPlayer::halt() {
  {
    std::lock_guard lock(gHookMutex);
    playingToEnd_ = false;
  }
  if (audioOpen_) Mix_HaltMusic();
}

void MixerPlayer::load(std::shared_ptr<const Bytes> clip, const std::string& path) {
  checkDevice();
  openAudio();
  SDL_RWops* stream = SDL_RWFromConstMem(clip->data(), static_cast<int>(clip->size()));
  Mix_Music* music = stream != nullptr ? Mix_LoadMUS_RW(stream, 1) : nullptr;
  if (music == nullptr) throw mixerError("cannot decode " + path);
  release();
  clipBytes_ = std::move(clip);
  music_ = music;
}

void MixerPlayer::resume(std::uint64_t play) {
  checkDevice();
  if (music_ == nullptr) throw std::runtime_error("no source is set");
  {
    // The hook runs with the mixer's lock held and then takes this one; the mixer is never
    // called under it, so the two locks are always taken in that order.
    std::lock_guard lock(gHookMutex);
    play_ = play;
    if (playingToEnd_) return;
    playingToEnd_ = true;
  }
  if (Mix_PlayMusic(music_, 1) != 0) {
    std::lock_guard lock(gHookMutex);
    playingToEnd_ = false;
    throw mixerError("cannot play");
  }
}

void MixerPlayer::stop() { halt(); }

void MixerPlayer::release() {
  halt();
  if (music_ != nullptr) {
    Mix_FreeMusic(music_);
    music_ = nullptr;
  }
  clipBytes_.reset();
}

}  // namespace audio_player
