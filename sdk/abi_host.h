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
  void present(ui::DisplayList frame) override;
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

  // Work the application must see finished before it ends: the store's close, which completes
  // once every write queued before it is in its file. The drain below waits for it without a time
  // bound. A failure of it is written to standard error, named by `what`. UI thread only.
  void finishBeforeExit(std::string what, async::Future<void> work);

  // The drain: runs the loop until the engine asks to shut down; by then the view has been
  // closed (its tree disposed, which hands the store's close to finishBeforeExit). Then keeps
  // running the loop, in turns of `bound`, and returns
  //  - as soon as nothing is queued and nothing is in flight (EventLoop::outstandingWork), or
  //  - at the end of a turn, once every work handed to finishBeforeExit has finished.
  // So that work finishes however long it takes (a write behind a long compaction reaches its
  // file), and the rest of the queued work gets at least `bound` and is then dropped. Work handed
  // to finishBeforeExit that is still pending when nothing is left that could finish it is
  // written to standard error as not finished, with its name, instead of waited for forever.
  //
  // For whoever waits for the application's end (the engine's stop, a host ending the session):
  // wait without a deadline of your own. The work handed to finishBeforeExit needs only this
  // thread and the worker pool; the rest may wait for answers from the engine's platform thread,
  // and when that thread is blocked in the wait itself, it is what `bound` cuts off.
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
  bool shuttingDown_ = false;
  struct Finishing {
    std::string what;
    async::Future<void> work;
  };
  std::vector<Finishing> finishing_;
  std::uint64_t nextListener_ = 1;
  std::map<std::string, std::map<std::uint64_t, AppServices::EventHandler>> listeners_;
  // Lets subscriptions that outlive the host end quietly.
  std::shared_ptr<AbiHost*> self_;
};

}  // namespace sdk
