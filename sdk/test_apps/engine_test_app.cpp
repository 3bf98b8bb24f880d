// A small application library for the engine's tests: it uses every kind of call the ABI
// carries and writes what came back to the file named by its first argument, then closes its
// window. Work it starts when its view closes must still finish before the engine goes away.
//
// With "click" as its second argument it waits, before it closes, for a mouse button to go down
// on its window, and reports where (in logical pixels).

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "async/detach.h"
#include "async/future.h"
#include "async/offload.h"
#include "sdk/app_services.h"
#include "testing/report_file.h"
#include "ui/drawing.h"

namespace {

using Report = lirra::testing::ReportFile;

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }
std::string text(const std::vector<std::uint8_t>& data) { return {data.begin(), data.end()}; }

// The chain a store's close makes: a write on a worker thread, then another queued by its
// completion.
async::Future<void> closeWork(Report report) {
  co_await async::offload([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  report.line("close-write=done");
  co_await async::offload([] { std::this_thread::sleep_for(std::chrono::milliseconds(50)); });
  report.line("close=done");
}

class TestView : public ui::View {
 public:
  TestView(sdk::AppServices& services, Report report) : services_(services), report_(std::move(report)) {
    events_ = services.listen("test_plugin", [this](std::span<const std::uint8_t> data) {
      report_.line("event=" + std::string(data.begin(), data.end()));
    });
    ui::DisplayList frame;
    frame.fill(ui::Rect{0, 0, 100, 100}, ui::Color{0xFF2196F3});
    services.host().present(frame, ui::Damage::everything());
    async::detach(run());
  }

  void handle(const ui::InputEvent& event) override {
    if (const auto* pointer = std::get_if<ui::PointerEvent>(&event);
        pointer != nullptr && pointer->phase == ui::PointerPhase::Down && clicked_) {
      report_.line("click=" + std::to_string(static_cast<int>(pointer->position.x)) + "," +
                   std::to_string(static_cast<int>(pointer->position.y)));
      std::exchange(clicked_, std::nullopt)->setValue();
    }
    if (std::holds_alternative<ui::CloseEvent>(event)) {
      report_.line("view=closed");
      events_.reset();
      async::detach(closeWork(report_));
    }
  }

 private:
  async::Future<void> run() {
    const auto metrics = services_.host().windowMetrics();
    report_.line("metrics=" + std::to_string(static_cast<int>(metrics.size.width)) + "x" +
                 std::to_string(static_cast<int>(metrics.size.height)));
    report_.line("argument-count=" + std::to_string(services_.arguments().size()));
    report_.line("asset=" + co_await services_.loadAssetText("hello.txt"));
    try {
      co_await services_.loadAsset("../outside.txt");
      report_.line("refused=no");
    } catch (const sdk::ServiceError& error) {
      report_.line(std::string("refused=") + error.what());
    }
    report_.line("reply=" + text(co_await services_.invokeMethod("test_plugin", "echo", bytes("ping"))));
    try {
      co_await services_.invokeMethod("nobody", "echo");
    } catch (const sdk::ServiceError& error) {
      report_.line(std::string("unrouted=") + error.what());
    }
    co_await services_.setClipboardText("copied");
    report_.line("clipboard=" + (co_await services_.clipboardText()).value_or("<none>"));
    co_await services_.setWakeLock(true);
    co_await services_.setWakeLock(false);
    report_.line("shaped=" + std::to_string(services_.host().textShaper().characterCount("e\xCC\x81t\xC3\xA9")));
    const auto width = services_.host().textShaper().measure(ui::TextBlock{.text = "Lirra"}).size.width;
    report_.line(std::string("measured=") + (width > 10 ? "yes" : "no"));
    // The test plug-in's event comes after its reply; close once it had time to arrive through
    // the same queue, after one more round trip.
    co_await services_.invokeMethod("test_plugin", "echo", bytes("sync"));
    report_.line("startup=done");
    if (services_.arguments().size() > 1 && services_.arguments()[1] == "click") {
      clicked_.emplace();
      co_await clicked_->future();
    }
    services_.closeWindow();
  }

  sdk::AppServices& services_;
  Report report_;
  sdk::Subscription events_;
  // Waiting for a click.
  std::optional<async::Promise<void>> clicked_;
};

}  // namespace

std::unique_ptr<ui::View> sdk::startApplication(AppServices& services) {
  return std::make_unique<TestView>(services, Report(services.arguments().at(0)));
}
