#include "mixer_player.h"

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <vector>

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
  hookMusic(false);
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

void MixerPlayer::stretchedMusic(void*, Uint8* stream, int length) {
  std::size_t filled = 0;
  {
    std::lock_guard lock(gHookMutex);
    MixerPlayer* player = gPlayer;
    if (player != nullptr && player->stretchedPlaying_) {
      StretchedClip& clip = *player->stretched_;
      const std::size_t frameBytes = clip.channels() * sizeof(std::int16_t);
      const std::size_t frames = static_cast<std::size_t>(length) / frameBytes;
      filled = clip.read(reinterpret_cast<std::int16_t*>(stream), frames) * frameBytes;
      if (filled < frames * frameBytes) {
        player->stretchedPlaying_ = false;
        if (player->playingToEnd_) {
          player->playingToEnd_ = false;
          player->completed_(player->play_);
        }
      }
    }
  }
  // The mixer's own music would add to silence; the hook writes its buffer whole.
  std::memset(stream + filled, 0, static_cast<std::size_t>(length) - filled);
}

void MixerPlayer::hookMusic(bool stretched) {
  if (stretched == hooked_) return;
  if (stretched) {
    Mix_HookMusic(&MixerPlayer::stretchedMusic, nullptr);
  } else {
    Mix_HookMusic(nullptr, nullptr);
  }
  hooked_ = stretched;
}

void MixerPlayer::halt() {
  {
    std::lock_guard lock(gHookMutex);
    playingToEnd_ = false;
    stretchedPlaying_ = false;
  }
  if (audioOpen_) Mix_HaltMusic();
}

std::unique_ptr<StretchedClip> MixerPlayer::decodeStretched(const Bytes& clip, const std::string& path, double speed) {
  int rate = 0;
  int channels = 0;
  Uint16 format = 0;
  Mix_QuerySpec(&rate, &format, &channels);
  if (format != AUDIO_S16SYS) throw std::runtime_error("cannot stretch for a device that takes no 16-bit samples");
  // The whole clip, in the device's format: the stretch then needs no conversion of its own.
  SDL_RWops* stream = SDL_RWFromConstMem(clip.data(), static_cast<int>(clip.size()));
  Mix_Chunk* chunk = stream != nullptr ? Mix_LoadWAV_RW(stream, 1) : nullptr;
  if (chunk == nullptr) throw mixerError("cannot decode " + path);
  const auto* first = reinterpret_cast<const std::int16_t*>(chunk->abuf);
  std::vector<std::int16_t> samples(first, first + chunk->alen / sizeof(std::int16_t));
  Mix_FreeChunk(chunk);
  return std::make_unique<StretchedClip>(std::move(samples), static_cast<std::uint32_t>(rate),
                                         static_cast<std::uint16_t>(channels), speed);
}

void MixerPlayer::load(std::shared_ptr<const Bytes> clip, const std::string& path, double speed) {
  checkDevice();
  openAudio();
  if (speed != 1) {
    auto stretched = decodeStretched(*clip, path, speed);
    release();
    hookMusic(true);
    std::lock_guard lock(gHookMutex);
    stretched_ = std::move(stretched);
    return;
  }
  SDL_RWops* stream = SDL_RWFromConstMem(clip->data(), static_cast<int>(clip->size()));
  Mix_Music* music = stream != nullptr ? Mix_LoadMUS_RW(stream, 1) : nullptr;
  if (music == nullptr) throw mixerError("cannot decode " + path);
  release();
  hookMusic(false);
  clipBytes_ = std::move(clip);
  music_ = music;
}

void MixerPlayer::resume(std::uint64_t play) {
  checkDevice();
  {
    // The hooks run with the mixer's lock held and then take this one; the mixer is never
    // called under it, so the two locks are always taken in that order.
    std::lock_guard lock(gHookMutex);
    if (music_ == nullptr && stretched_ == nullptr) throw std::runtime_error("no source is set");
    play_ = play;
    if (playingToEnd_) return;
    playingToEnd_ = true;
    if (stretched_ != nullptr) {
      // From the start, after a stop or the clip's end.
      if (!stretchedPlaying_) stretched_->rewind();
      stretchedPlaying_ = true;
      return;
    }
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
  std::lock_guard lock(gHookMutex);
  stretched_.reset();
}

}  // namespace audio_player
