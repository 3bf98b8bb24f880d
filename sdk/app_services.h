#pragma once
// The platform as an application library sees it: the toolkit's Host, the asset bundle, the
// documents folder, the clipboard, the wake lock and the preferred orientations (all calls on the
// engine's platform channel), and method calls and events to and from native plug-ins.
// Everything here is used on the UI thread; operations that wait for the platform complete later
// on that thread.
//
// An application library defines sdk::startApplication; the engine's entry (linked into the
// library with sdk_add_app) creates the services and calls it on the UI thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/future.h"
#include "sdk/orientation.h"
#include "ui/host.h"

namespace sdk {

// A service or a plug-in method failed; what() is the platform's message.
class ServiceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class AbiHost;

// Ends a subscription to a plug-in channel's events when destroyed.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::exchange(other.cancel_, {});
    }
    return *this;
  }
  ~Subscription() { reset(); }
  void reset() {
    if (auto cancel = std::exchange(cancel_, {})) cancel();
  }

 private:
  std::function<void()> cancel_;
};

class AppServices {
 public:
  using EventHandler = std::function<void(std::span<const std::uint8_t> data)>;

  explicit AppServices(AbiHost& host);
  ~AppServices();

  // The services of the application running on this thread. Throws std::logic_error elsewhere.
  static AppServices& current();

  ui::Host& host();
  const std::vector<std::string>& arguments() const;

  // Assets of the bundle, by relative path ("assets/pub/1.txt"). Fails with ServiceError when
  // the asset is missing or the path would leave the bundle.
  async::Future<std::vector<std::uint8_t>> loadAsset(std::string path);
  async::Future<std::string> loadAssetText(std::string path);

  // The user's documents folder; it exists once this completes.
  async::Future<std::filesystem::path> documentsDirectory();

  // The clipboard's plain text, or nothing when it holds none.
  async::Future<std::optional<std::string>> clipboardText();
  async::Future<void> setClipboardText(std::string text);

  // Keeps the screen from blanking while on.
  async::Future<void> setWakeLock(bool on);

  // Recorded by platforms whose windows do not rotate.
  async::Future<void> setPreferredOrientations(std::vector<Orientation> orientations);

  // Brings the window of another running instance of this program to the front; completes with
  // false when there is none, or when the platform leaves that to its window manager.
  async::Future<bool> showOtherInstance();

  // Calls `method` on a native plug-in's channel; completes with the plug-in's reply, or fails
  // with ServiceError carrying its message.
  async::Future<std::vector<std::uint8_t>> invokeMethod(std::string channel, std::string method,
                                                        std::vector<std::uint8_t> args = {});

  // Runs `handler` for each event the plug-ins send on `channel`, until the subscription ends.
  Subscription listen(const std::string& channel, EventHandler handler);

  // Closes the window as if the user had: the view gets its CloseEvent and the engine shuts down.
  void closeWindow();

  // Work that must be finished before the application ends (the store's close): the end waits
  // for it without a time bound, and writes its failure to standard error, named by `what`.
  // See AbiHost::runUntilShutdown.
  void finishBeforeExit(std::string what, async::Future<void> work);

 private:
  AbiHost& host_;
};

// Defined by the application library: mounts the application (ui::runApp on services.host())
// and returns its view. Called once, on the UI thread.
std::unique_ptr<ui::View> startApplication(AppServices& services);

}  // namespace sdk
