// The entry an application library exports, driven by a stand-in for the engine: the library's
// view throws while it handles an event, and the application must go on to the next one and end
// normally when the engine shuts it down.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "plume/app_abi.h"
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
    api.present = [](void*, const PlumeFrame*) {};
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

}  // namespace

std::unique_ptr<ui::View> sdk::startApplication(AppServices&) { return std::make_unique<FailingView>(); }
