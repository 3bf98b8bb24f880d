#pragma once
// The platform services an application calls through PlumeHostApi::call_service.
//
// Each call completes exactly once. File work (assets, the documents folder) runs on the engine's
// worker thread and what the windowing system only allows on its own thread (clipboard,
// screensaver) runs on the platform thread, so those complete from there; recording the preferred
// orientations and refusing malformed arguments or unknown services complete during the call.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "async/worker_pool.h"
#include "plume/app_abi.h"
#include "plume/core/asset_bundle.h"

namespace plume {

// What a backend provides. The clipboard and screensaver calls come on the platform thread; the
// documents folder on the worker thread.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;
  virtual std::optional<std::string> clipboardText() = 0;
  virtual void setClipboardText(const std::string& text) = 0;
  // The user's documents folder, created when missing.
  virtual std::filesystem::path documentsDirectory() = 0;
  virtual void setScreenSaverInhibited(bool inhibited) = 0;
};

class Services {
 public:
  Services(const AssetBundle& assets, PlatformServices& platform, async::EventLoop& platformLoop);
  // Waits for the service work already started on the worker thread.
  ~Services();

  // Any thread.
  void call(std::uint32_t service, std::vector<std::uint8_t> args, PlumeCompletion done);

  // The orientations last asked for (PlumeOrientation bits); a desktop window does not rotate.
  std::uint8_t preferredOrientations() const { return orientations_.load(); }
  bool wakeLockOn() const { return keepScreenOn_.load(); }

 private:
  void setWakeLock(bool on);

  const AssetBundle& assets_;
  PlatformServices& platform_;
  async::EventLoop& platformLoop_;
  std::atomic<std::uint8_t> orientations_{PLUME_ORIENTATION_PORTRAIT_UP | PLUME_ORIENTATION_PORTRAIT_DOWN |
                                          PLUME_ORIENTATION_LANDSCAPE_LEFT | PLUME_ORIENTATION_LANDSCAPE_RIGHT};
  std::atomic<bool> keepScreenOn_{false};
  bool inhibited_ = false;  // platform thread
  async::WorkerPool worker_{1};
};

}  // namespace plume
