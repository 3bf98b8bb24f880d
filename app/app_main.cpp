// The application library's start: the platform's services become the drill's, the store is
// rooted in the documents directory the engine reports, and the root view is mounted.

#include <memory>
#include <string>
#include <vector>

#include "app/home_page.h"
#include "async/future.h"
#include "audio_player.h"
#include "sdk/app_services.h"
#include "store/tessel.h"
#include "ui/ui.h"

namespace lirra {
namespace {

// The plug-in's failures for want of sound and for a missing clip, as the drill's.
async::Future<void> failuresAsTheDrills(async::Future<void> call) {
  // The await has to sit inside the try: a failure arrives with the future, so handing `call`
  // straight back would let the plug-in's own exception types through. Exceptions of other types
  // pass unchanged.
  try {
    co_await call;
  } catch (const audio_player::SoundUnavailable& error) {
    // Unqualified, the name means this namespace's type; just the message text carries over from
    // the plug-in's exception.
    throw SoundUnavailable(error.what());
  } catch (const audio_player::AssetMissing& error) {
    throw AssetMissing(error.what());
  }
}

// The audio player plug-in's application side, as the drill's player.
class PluginClipPlayer final : public ClipPlayer {
 public:
  explicit PluginClipPlayer(sdk::AppServices& services) : player_(services) {}
  async::Future<void> stop() override { return player_.stop(); }
  async::Future<void> release() override { return player_.release(); }
  async::Future<void> clearCache() override { return player_.clearAssetCache(); }
  async::Future<void> setSourceAsset(std::string path) override {
    // Setting a source and resuming are the two calls whose failures are translated. The others
    // return the plug-in's future as it is, so an exception from them keeps the plug-in's type.
    return failuresAsTheDrills(player_.setSourceAsset(path));
  }
  async::Future<void> resume() override { return failuresAsTheDrills(player_.resume()); }
  async::Future<void> setSpeed(double speed) override { return player_.setSpeed(speed); }
  void onComplete(std::function<void()> listener) override { player_.onPlayerComplete(std::move(listener)); }
  async::Future<void> dispose() override { return player_.dispose(); }

 private:
  audio_player::AudioPlayer player_;
};

// Hands out asset bytes as a string without checking their encoding; the sentence import does its
// own UTF-8 check on the result.
class BundleAssets final : public AssetLoader {
 public:
  explicit BundleAssets(sdk::AppServices& services) : services_(services) {}
  async::Future<std::string> load(std::string path) override { return loadText(services_, std::move(path)); }

 private:
  // Static, with the path taken by value, so that the suspended coroutine refers to the services
  // and its own copy of the path, but not to this loader.
  static async::Future<std::string> loadText(sdk::AppServices& services, std::string path) {
    const std::vector<std::uint8_t> bytes = co_await services.loadAsset(std::move(path));
    co_return std::string(bytes.begin(), bytes.end());
  }
  sdk::AppServices& services_;
};

// Forwards each call to the services it holds by reference, which therefore have to outlive it.
class PlatformDevice final : public DeviceServices {
 public:
  explicit PlatformDevice(sdk::AppServices& services) : services_(services) {}
  async::Future<std::optional<std::string>> clipboardText() override { return services_.clipboardText(); }
  async::Future<void> setClipboardText(std::string text) override { return services_.setClipboardText(std::move(text)); }
  async::Future<void> setWakeLock(bool on) override { return services_.setWakeLock(on); }
  async::Future<void> setPreferredOrientations(std::vector<sdk::Orientation> orientations) override {
    return services_.setPreferredOrientations(std::move(orientations));
  }
  async::Future<bool> showOtherInstance() override { return services_.showOtherInstance(); }
  void closeWindow() override { services_.closeWindow(); }

 private:
  sdk::AppServices& services_;
};

// A coroutine because the path comes through a future and still has to be turned into the string
// the store's provider returns.
async::Future<std::string> documentsDirectory(sdk::AppServices& services) {
  const std::filesystem::path path = co_await services.documentsDirectory();
  co_return path.string();
}

}  // namespace
}  // namespace lirra

// The provider is registered before the view is mounted, so it is in place before a controller can
// be made and use the store. The callbacks capture `services` by reference, so it must live as
// long as the view and the store may call them.
std::unique_ptr<ui::View> sdk::startApplication(AppServices& services) {
  tessel::TesselImpl& store = tessel::Tessel();
  store.setDocumentsDirectoryProvider([&services] { return lirra::documentsDirectory(services); });
  return ui::runApp(services.host(),
                    lirra::MyApp{.store = &store,
                                 .makeController =
                                     [&services, &store](ui::Host&) {
                                       // Each controller gets a player, asset loader and device of
                                       // its own, while the store is the one shared by all of
                                       // them.
                                       return lirra::MyHomePageState::create(
                                           {store, std::make_unique<lirra::PluginClipPlayer>(services),
                                            std::make_shared<lirra::BundleAssets>(services),
                                            std::make_shared<lirra::PlatformDevice>(services)});
                                     },
                                 .finishBeforeExit =
                                     [&services](async::Future<void> closing) {
                                       services.finishBeforeExit("closing the boxes", std::move(closing));
                                     }});
}
