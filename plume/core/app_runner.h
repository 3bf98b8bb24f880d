#pragma once
// Runs an application library's entry on the UI thread and serves its PlumeHostApi.
//
// The UI thread exists from `start` until `stop` has seen the entry return. Input and fonts
// changes go to the application only while it is attached (between its `attach` and the return
// of its entry); earlier or later ones are dropped.

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "gfx/region.h"
#include "plume/app_abi.h"
#include "plume/core/messenger.h"
#include "async/event_loop.h"
#include "async/future.h"

namespace plume {

class AppRunner {
 public:
  // What the backend does for the application.
  class Backend {
   public:
    virtual ~Backend() = default;
    // UI thread: rasterise a display list where `damage` says it changed and hand the pixels to
    // the window.
    virtual void present(std::span<const std::uint8_t> displayList, const gfx::Damage& damage) = 0;
    // UI thread: answer a text-shaping request.
    virtual std::vector<std::uint8_t> shape(std::span<const std::uint8_t> request) = 0;
    // Any thread: close the window as if the user had.
    virtual void requestClose() = 0;
    // UI thread: the window's title.
    virtual void setTitle(std::string title) = 0;
  };

  AppRunner(Backend& backend, Messenger& messenger, async::EventLoop& platform);
  // Stops the application if it still runs.
  ~AppRunner();

  AppRunner(const AppRunner&) = delete;
  AppRunner& operator=(const AppRunner&) = delete;

  // Starts the UI thread and calls `entry` there. Returns true once the application attached;
  // false when `version` answers another version of the ABI than the engine's, or there is no
  // `version` (the library was built before it was asked for: nothing in it is called then),
  // or its entry returned without attaching (`error` says which).
  bool start(PlumeAppEntry entry, PlumeAppVersion version, std::vector<std::string> arguments, std::string& error);

  // Any thread.
  void deliver(const PlumeInputEvent& event);
  void fontsChanged();
  void setMetrics(double width, double height, double scale);

  // Asks the application to shut down and runs the platform thread's loop (the application's
  // last plug-in calls need it) until the entry has returned; then joins the UI thread. Platform
  // thread. Idempotent.
  void stop();

  // Whether the entry has returned.
  bool finished() const;
  // The entry's result, valid once finished.
  int exitCode() const;

 private:
  static void attachThunk(void* host, const PlumeAppApi* app);
  static void presentThunk(void* host, const PlumeFrame* frame);
  static void shapeThunk(void* host, const std::uint8_t* data, std::size_t size, PlumeCompletion respond);
  static void invokeMethodThunk(void* host, const char* channel, const char* method, const std::uint8_t* args,
                                std::size_t size, PlumeCompletion done);
  static void windowMetricsThunk(void* host, double* width, double* height, double* scale);
  static void requestCloseThunk(void* host);
  static void setTitleThunk(void* host, const char* title);

  void runEntry(PlumeAppEntry entry, std::vector<std::string> arguments);

  Backend& backend_;
  Messenger& messenger_;
  async::EventLoop& platform_;
  PlumeHostApi api_{};

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  const PlumeAppApi* app_ = nullptr;  // while attached
  bool attachedOnce_ = false;
  bool finished_ = false;
  bool shutdownRequested_ = false;
  int exitCode_ = 0;
  double width_ = 0, height_ = 0, scale_ = 1;
  // Completed on the platform thread once the entry has returned.
  std::shared_ptr<async::Promise<void>> ended_ = std::make_shared<async::Promise<void>>();
  async::Future<void> endedFuture_ = ended_->future();
  std::thread thread_;
};

}  // namespace plume
