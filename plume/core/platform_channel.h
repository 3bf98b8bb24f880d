#pragma once
// The platform's services to the application, served on the messenger's built-in channel
// PLUME_PLATFORM_CHANNEL (its methods are listed in plume/app_abi.h): the asset bundle, the
// clipboard, the documents folder, the wake lock, the preferred orientations and the window of
// another instance.
//
// The handler runs on the platform thread, as plug-ins' do, so what the windowing system only
// allows there (clipboard, screensaver) is done and answered at once; file work (assets, the
// documents folder) goes to the channel's own worker thread and is answered from there.
// Malformed arguments and unknown methods fail with a message.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "async/worker_pool.h"
#include "plume/app_abi.h"
#include "plume/core/asset_bundle.h"
#include "plume/core/messenger.h"

namespace plume {

// What a backend provides: the clipboard, the screensaver and the other instance's window on the
// platform thread, the documents folder on the worker thread.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  virtual std::optional<std::string> clipboardText() = 0;
  virtual void setClipboardText(const std::string& text) = 0;
  // The user's documents folder, created when missing.
  virtual std::filesystem::path documentsDirectory() = 0;
  virtual void setScreenSaverInhibited(bool inhibited) = 0;
  // Brings the window of another running instance of this program to the front; false when
  // there is none, or when the platform leaves that to its window manager.
  virtual bool showOtherInstance() = 0;
};

class PlatformChannel {
 public:
  // Takes the channel on `messenger`. Platform thread.
  PlatformChannel(Messenger& messenger, const AssetBundle& assets, PlatformServices& platform);
  // Gives the channel up, lets the screen blank again if the wake lock is on, and waits for the
  // file work already started. Platform thread.
  ~PlatformChannel();

  PlatformChannel(const PlatformChannel&) = delete;
  PlatformChannel& operator=(const PlatformChannel&) = delete;

  // The orientations last asked for (PlumeOrientation bits); a desktop window does not rotate.
  std::uint8_t preferredOrientations() const { return orientations_.load(); }
  bool wakeLockOn() const { return inhibited_.load(); }

 private:
  static void handleThunk(void* self, const char* method, const std::uint8_t* args, std::size_t size,
                          PlumeMethodReplyRef reply);
  void handle(std::string_view method, std::string args, PlumeMethodReplyRef reply);
  void setWakeLock(bool on);

  Messenger& messenger_;
  const AssetBundle& assets_;
  PlatformServices& platform_;
  std::atomic<std::uint8_t> orientations_{PLUME_ORIENTATION_PORTRAIT_UP | PLUME_ORIENTATION_PORTRAIT_DOWN |
                                          PLUME_ORIENTATION_LANDSCAPE_LEFT | PLUME_ORIENTATION_LANDSCAPE_RIGHT};
  std::atomic<bool> inhibited_{false};  // written on the platform thread
  // Last: its destructor finishes the jobs that use the members above.
  async::WorkerPool worker_{1};
};

}  // namespace plume
