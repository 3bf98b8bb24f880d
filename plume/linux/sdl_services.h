#pragma once
// The platform services on SDL: clipboard and screensaver (platform thread), documents folder.

#include "plume/core/platform_channel.h"

namespace plume {

class SdlServices : public PlatformServices {
 public:
  std::optional<std::string> clipboardText() override;
  void setClipboardText(const std::string& text) override;
  std::filesystem::path documentsDirectory() override;
  void setScreenSaverInhibited(bool inhibited) override;
  // X11 lets the window manager decide what comes to the front, and SDL reaches no window of
  // another process.
  bool showOtherInstance() override { return false; }
};

}  // namespace plume
