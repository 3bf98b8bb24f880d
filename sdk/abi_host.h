#pragma once
// The toolkit's Host on the engine's ABI, and the application's side of the ABI (PlumeAppApi):
// input, plug-in events, font changes and the shutdown request arrive from any thread and are
// handled as tasks on the UI thread's loop.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "plume/app_abi.h"
#include "sdk/abi_call.h"
#include "sdk/abi_text_shaper.h"
#include "sdk/app_services.h"
#include "ui/host.h"

namespace sdk {

class AbiHost final : public ui::Host {
 public:
  AbiHost(const PlumeHostApi& api, async::EventLoop& loop, std::vector<std::string> arguments);
  ~AbiHost() override;

  AbiHost(const AbiHost&) = delete;
  AbiHost& operator=(const AbiHost&) = delete;

  async::EventLoop& loop() override { return loop_; }
  ui::WindowMetrics windowMetrics() const override { return metrics_; }
  void present(const ui::DisplayList& frame, const ui::Damage& damage) override;
  async::EventLoop::Duration frameInterval() const override;
  ui::TextShaper& textShaper() override { return shaper_; }
  async::Future<std::optional<std::string>> clipboardText() override;
  async::Future<void> setClipboardText(std::string text) override;
  void setWindowTitle(std::string_view title) override;

  // A method call on a plug-in's channel or the platform's; fails with ServiceError.
  async::Future<std::vector<std::uint8_t>> invokeMethod(std::string channel, std::string method,
                                                        std::vector<std::uint8_t> args);
  Subscription listen(const std::string& channel, AppServices::EventHandler handler);
  const std::vector<std::string>& arguments() const { return arguments_; }
  void closeWindow() { api_.request_close(api_.host); }

  // The table the engine calls; valid as long as this host.
  const PlumeAppApi* appApi() const { return &appApi_; }

  // The view that input goes to; null before the application has started.
  void setView(ui::View* view) { view_ = view; }

  // Runs the loop until the engine asks to shut down; by then the view has been closed (its tree
  // disposed). Then keeps running what was already queued, and what that work queues in turn,
  // until nothing is queued or in flight (EventLoop::outstandingWork) or `bound` has passed.
  void runUntilShutdown(async::EventLoop::Duration bound);

 private:
  static void postInputThunk(void* app, const PlumeInputEvent* event);
  static void postEventThunk(void* app, const char* channel, const std::uint8_t* data, std::size_t size);
  static void fontsChangedThunk(void* app);
  static void requestShutdownThunk(void* app);

  void handleInput(const PlumeInputEvent& event);
  void dispatchEvent(const std::string& channel, const std::vector<std::uint8_t>& data);

  const PlumeHostApi& api_;
  async::EventLoop& loop_;
  async::LoopRef loopRef_;
  std::vector<std::string> arguments_;
  AbiTextShaper shaper_;
  ui::WindowMetrics metrics_;
  PlumeAppApi appApi_{};
  ui::View* view_ = nullptr;
  std::vector<PlumeRect> damage_;  // kept between frames: a frame allocates nothing
  bool shuttingDown_ = false;
  std::uint64_t nextListener_ = 1;
  std::map<std::string, std::map<std::uint64_t, AppServices::EventHandler>> listeners_;
  // Lets subscriptions that outlive the host end quietly.
  std::shared_ptr<AbiHost*> self_;
};

}  // namespace sdk
