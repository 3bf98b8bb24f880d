#pragma once
// The platform services on Win32: the clipboard as CF_UNICODETEXT (platform thread, owned by the
// view's window), the known Documents folder (worker thread), and the wake lock through the
// platform thread's execution state.

#include <windows.h>

#include "plume/core/platform_channel.h"

namespace plume::windows {

// The user's Documents folder (FOLDERID_Documents), created when missing. Throws
// std::system_error when the system names none or it cannot be made. Any thread.
std::filesystem::path documentsFolder();

class Win32Services final : public PlatformServices {
 public:
  // The window that owns what this puts on the clipboard, and whose top-level window tells this
  // program's window class; set once the view's window exists.
  void setClipboardOwner(HWND owner) { owner_ = owner; }

  std::optional<std::string> clipboardText() override;
  void setClipboardText(const std::string& text) override;
  std::filesystem::path documentsDirectory() override { return documentsFolder(); }
  // The display stays on while inhibited. The request belongs to the calling thread, which is the
  // platform thread throughout.
  void setScreenSaverInhibited(bool inhibited) override;
  // Another top-level window of the class of this view's top-level window, restored if minimised.
  bool showOtherInstance() override;

 private:
  HWND owner_ = nullptr;
};

}  // namespace plume::windows
