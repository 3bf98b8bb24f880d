// An application library for the audio player's test: it drives AudioPlayer through the engine
// and the native plug-in, writes what happened to the file named by its first argument, and
// closes its window.

#include <memory>
#include <string>

#include "async/detach.h"
#include "audio_player.h"
#include "sdk/app_services.h"
#include "testing/report_file.h"

namespace {

using Report = lirra::testing::ReportFile;

class PlayerView : public ui::View {
 public:
  PlayerView(sdk::AppServices& services, Report report)
      : services_(services), report_(std::move(report)), player_(services) {
    player_.onPlayerComplete([this] {
      ++completions_;
      report_.line("completed");
      if (waiting_) std::exchange(waiting_, std::nullopt)->setValue();
    });
    async::detach(run());
  }

  void handle(const ui::InputEvent&) override {}

 private:
  async::Future<void> completion() {
    waiting_.emplace();
    return waiting_->future();
  }

  async::Future<void> run() {
    try {
      co_await player_.setSourceAsset("missing.mp3");
      report_.line("missing=accepted");
    } catch (const audio_player::AssetMissing& error) {
      report_.line(std::string("missing=") + error.what());
    }
    // Nothing loaded, nothing playing: all of these are harmless, twice over.
    co_await player_.stop();
    co_await player_.stop();
    co_await player_.release();
    co_await player_.release();
    report_.line("idempotent=ok");

    co_await player_.setSourceAsset("split.mp3");
    auto first = completion();
    co_await player_.resume();
    co_await first;
    report_.line("first=done");

    // Stopped at once: no completion. The next clip's completion shows that none came before it.
    co_await player_.setSourceAsset("space.mp3");
    co_await player_.resume();
    co_await player_.stop();
    report_.line("stopped");

    co_await player_.clearAssetCache();
    co_await player_.setSourceAsset("split.mp3");
    auto second = completion();
    co_await player_.resume();
    co_await second;
    report_.line("completions=" + std::to_string(completions_));
    co_await player_.dispose();
    services_.closeWindow();
  }

  sdk::AppServices& services_;
  Report report_;
  audio_player::AudioPlayer player_;
  int completions_ = 0;
  std::optional<async::Promise<void>> waiting_;
};

}  // namespace

std::unique_ptr<ui::View> sdk::startApplication(AppServices& services) {
  return std::make_unique<PlayerView>(services, Report(services.arguments().at(0)));
}
