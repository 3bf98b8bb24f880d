#include "plume/linux/sdl_services.h"

#include <SDL.h>

#include <stdexcept>

#include "plume/linux/documents_dir.h"

namespace plume {

std::optional<std::string> SdlServices::clipboardText() {
  if (SDL_HasClipboardText() != SDL_TRUE) return std::nullopt;
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::nullopt;
  std::string result = text;
  SDL_free(text);
  if (result.empty()) return std::nullopt;
  return result;
}

void SdlServices::setClipboardText(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) {
    throw std::runtime_error(std::string("the clipboard refused the text: ") + SDL_GetError());
  }
}

std::filesystem::path SdlServices::documentsDirectory() { return userDocumentsDirectory(); }

void SdlServices::setScreenSaverInhibited(bool inhibited) {
  // The engine set SDL's allow-screensaver hint at start, so the screensaver runs unless this
  // turns it off.
  if (inhibited) {
    SDL_DisableScreenSaver();
  } else {
    SDL_EnableScreenSaver();
  }
}

}  // namespace plume
