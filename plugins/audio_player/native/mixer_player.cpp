#include "mixer_player.h"

#include <SDL.h>

#include <mutex>
#include <stdexcept>

namespace audio_player {

namespace {

// The mixer's hook is a plain function; it reaches the one player through this.
std::mutex gHookMutex;
MixerPlayer* gPlayer = nullptr;

std::runtime_error mixerError(const std::string& what) { return std::runtime_error(what + ": " + Mix_GetError()); }

}  // namespace

MixerPlayer::MixerPlayer(AssetReader read, std::function<void()> onCompleted)
    : read_(std::move(read)), onCompleted_(std::move(onCompleted)) {}

MixerPlayer::~MixerPlayer() {
  release();
  closeAudio();
}

void MixerPlayer::openAudio() {
  if (audioOpen_) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) throw std::runtime_error(std::string("no audio: ") + SDL_GetError());
  Mix_Init(MIX_INIT_MP3);
  if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 2048) != 0) {
    const auto error = mixerError("cannot open the audio device");
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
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

void MixerPlayer::finishedHook() {
  std::lock_guard lock(gHookMutex);
  // Mix_HaltMusic runs this hook too; only a clip still marked as playing ended by itself.
  if (gPlayer != nullptr && gPlayer->playingToEnd_.exchange(false)) gPlayer->onCompleted_();
}

void MixerPlayer::halt() {
  playingToEnd_ = false;
  if (audioOpen_) Mix_HaltMusic();
}

void MixerPlayer::setSourceAsset(const std::string& path) {
  std::shared_ptr<const Bytes> bytes;
  if (auto cached = cache_.find(path); cached != cache_.end()) {
    bytes = cached->second;
  } else {
    bytes = std::make_shared<const Bytes>(read_(path));
  }
  openAudio();
  SDL_RWops* stream = SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size()));
  Mix_Music* music = stream != nullptr ? Mix_LoadMUS_RW(stream, 1) : nullptr;
  if (music == nullptr) throw mixerError("cannot decode " + path);
  release();
  cache_[path] = bytes;
  clipBytes_ = std::move(bytes);
  music_ = music;
}

void MixerPlayer::resume() {
  if (music_ == nullptr) throw std::runtime_error("no source is set");
  if (Mix_PlayingMusic() != 0 && playingToEnd_) return;
  playingToEnd_ = true;
  if (Mix_PlayMusic(music_, 1) != 0) {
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

void MixerPlayer::clearCache() { cache_.clear(); }

}  // namespace audio_player
