// The entry an application library exports, driven by a stand-in for the engine: the library's
// view throws while it handles an event, and the application must go on to the next one and end
// normally when the engine shuts it down.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/offload.h"
#include "plume/app_abi.h"
#include "sdk/abi_host.h"
#include "sdk/app_services.h"
#include "ui/input_event.h"

extern "C" int32_t PlumeAppMain(const PlumeHostApi* api, int32_t argc, const char* const* argv);

namespace {

// Every event the view was given, in order.
std::vector<std::string> gHandled;

class FailingView final : public ui::View {
 public:
  void handle(const ui::InputEvent& event) override {
    if (std::holds_alternative<ui::KeyEvent>(event)) {
      gHandled.emplace_back("key");
      throw std::runtime_error("the key handler broke");
    }
    if (std::holds_alternative<ui::PointerEvent>(event)) gHandled.emplace_back("pointer");
    if (std::holds_alternative<ui::CloseEvent>(event)) gHandled.emplace_back("close");
  }
};

// The engine's side of the ABI, as far as an application that draws nothing needs it. Once the
// application attaches, it delivers a key press, a click and the shutdown, in that order.
struct StandInEngine {
  PlumeHostApi api{};
  const PlumeAppApi* app = nullptr;

  StandInEngine() {
    api.abi_version = PLUME_APP_ABI_VERSION;
    api.host = this;
    api.attach = [](void* host, const PlumeAppApi* app) {
      auto& engine = *static_cast<StandInEngine*>(host);
      engine.app = app;
      if (app == nullptr) return;
      PlumeInputEvent key{};
      key.kind = PLUME_INPUT_KEY_DOWN;
      key.key = 'm';
      app->post_input(app->app, &key);
      PlumeInputEvent click{};
      click.kind = PLUME_INPUT_POINTER_DOWN;
      click.button = PLUME_BUTTON_PRIMARY;
      app->post_input(app->app, &click);
      app->request_shutdown(app->app);
    };
    api.present = [](void*, const uint8_t*, size_t) {};
    api.shape = [](void*, const uint8_t*, size_t, PlumeCompletion) {};
    api.invoke_method = [](void*, const char*, const char*, const uint8_t*, size_t, PlumeCompletion done) {
      const char* message = "not served here";
      done.complete(done.context, PLUME_STATUS_ERROR, reinterpret_cast<const uint8_t*>(message), std::strlen(message));
    };
    api.window_metrics = [](void*, double* width, double* height, double* scale) {
      *width = 800;
      *height = 600;
      *scale = 1;
    };
    api.request_close = [](void*) {};
    api.set_title = [](void*, const char*) {};
  }
};

TEST(AppEntry, AFailingEventHandlerIsWrittenToStandardErrorAndTheApplicationGoesOn) {
  StandInEngine engine;
  ::testing::internal::CaptureStderr();
  const int32_t result = PlumeAppMain(&engine.api, 0, nullptr);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(gHandled, (std::vector<std::string>{"key", "pointer", "close"}));
  EXPECT_THAT(errors, ::testing::HasSubstr("the key handler broke"));
  EXPECT_EQ(engine.app, nullptr) << "the application detaches before it returns";
}

// The drain at the end: work handed to finishBeforeExit is waited for past the bound, however
// long it takes; a failure of it, and work nothing is left to finish, are written to standard
// error with their names.
constexpr auto kBound = std::chrono::milliseconds(20);

TEST(AppEntry, TheEndWaitsForWorkThatMustFinishPastItsBound) {
  StandInEngine engine;
  async::EventLoop loop;
  sdk::AbiHost host(engine.api, loop, {});
  // Work that takes many times the bound (it ends by itself, so that a drain that gave up early
  // fails the test instead of hanging it).
  auto finished = std::make_shared<std::atomic<bool>>(false);
  const auto start = std::chrono::steady_clock::now();
  host.finishBeforeExit("the slow work", async::offload([finished, start] {
                          while (std::chrono::steady_clock::now() < start + 10 * kBound) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                          }
                          *finished = true;
                        }));
  host.finishBeforeExit("the failing work", async::Future<void>::failed(std::make_exception_ptr(std::runtime_error("disk full"))));
  async::Promise<void> never;
  host.finishBeforeExit("the stuck work", never.future());
  host.appApi()->request_shutdown(host.appApi()->app);
  ::testing::internal::CaptureStderr();
  host.runUntilShutdown(kBound);
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(*finished) << "the drain gave up after its bound";
  EXPECT_THAT(errors, ::testing::HasSubstr("app: the failing work failed: disk full"));
  EXPECT_THAT(errors, ::testing::HasSubstr("app: the stuck work did not finish"));
  EXPECT_THAT(errors, ::testing::Not(::testing::HasSubstr("the slow work")));
}

}  // namespace

std::unique_ptr<ui::View> sdk::startApplication(AppServices&) { return std::make_unique<FailingView>(); }
