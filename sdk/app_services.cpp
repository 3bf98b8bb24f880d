/*
 * Gives application code one object whose calls are forwarded to AbiHost, several of them as
 * methods on the platform channel with arguments and replies packed as bytes. Coroutines here
 * await such a reply and turn it into text, a path or a flag; a failed call rethrows at the
 * co_await and so fails the caller's future. Constructing the object registers it for its thread,
 * and current() finds it there until it is destroyed.
 */
#include "sdk/app_services.h"

#include "sdk/abi_host.h"

namespace sdk {

namespace {
// Kept per thread, so a worker thread that calls current() gets the exception rather than the UI
// thread's services.
thread_local AppServices* tCurrent = nullptr;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Drops the reply's bytes but not its failure. The future is taken by value so that it lives in
// the coroutine's frame while the wait is suspended.
async::Future<void> discard(async::Future<std::vector<std::uint8_t>> reply) { co_await reply; }
}  // namespace

AppServices::AppServices(AbiHost& host) : host_(host) { tCurrent = this; }

AppServices::~AppServices() {
  // Clears only its own registration: if a newer instance has registered on this thread, it stays
  // current.
  if (tCurrent == this) tCurrent = nullptr;
}

AppServices& AppServices::current() {
  if (tCurrent == nullptr) throw std::logic_error("no application runs on this thread");
  return *tCurrent;
}

ui::Host& AppServices::host() { return host_; }

const std::vector<std::string>& AppServices::arguments() const { return host_.arguments(); }

async::Future<std::vector<std::uint8_t>> AppServices::loadAsset(std::string path) {
  return host_.invokeMethod(PLUME_PLATFORM_CHANNEL, PLUME_METHOD_LOAD_ASSET, bytesOf(path));
}

async::Future<std::string> AppServices::loadAssetText(std::string path) {
  const auto bytes = co_await loadAsset(std::move(path));
  co_return std::string(bytes.begin(), bytes.end());
}

async::Future<std::filesystem::path> AppServices::documentsDirectory() {
  auto reply = host_.invokeMethod(PLUME_PLATFORM_CHANNEL, PLUME_METHOD_DOCUMENTS_DIRECTORY, {});
  const auto bytes = co_await reply;
  // Going through u8string makes path read the bytes as UTF-8; from a plain string, Windows would
  // read them in its narrow encoding.
  co_return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

async::Future<std::optional<std::string>> AppServices::clipboardText() { return host_.clipboardText(); }

async::Future<void> AppServices::setClipboardText(std::string text) { return host_.setClipboardText(std::move(text)); }

async::Future<void> AppServices::setWakeLock(bool on) {
  return discard(
      host_.invokeMethod(PLUME_PLATFORM_CHANNEL, PLUME_METHOD_SET_WAKE_LOCK, {static_cast<std::uint8_t>(on ? 1 : 0)}));
}

// The list is folded into one byte of flags, so order and duplicates do not matter, and an empty
// list sends 0.
async::Future<void> AppServices::setPreferredOrientations(std::vector<Orientation> orientations) {
  std::uint8_t bits = 0;
  for (auto orientation : orientations) {
    switch (orientation) {
      case Orientation::PortraitUp: bits |= PLUME_ORIENTATION_PORTRAIT_UP; break;
      case Orientation::PortraitDown: bits |= PLUME_ORIENTATION_PORTRAIT_DOWN; break;
      case Orientation::LandscapeLeft: bits |= PLUME_ORIENTATION_LANDSCAPE_LEFT; break;
      case Orientation::LandscapeRight: bits |= PLUME_ORIENTATION_LANDSCAPE_RIGHT; break;
    }
  }
  return discard(host_.invokeMethod(PLUME_PLATFORM_CHANNEL, PLUME_METHOD_SET_ORIENTATIONS, {bits}));
}

async::Future<bool> AppServices::showOtherInstance() {
  auto reply = host_.invokeMethod(PLUME_PLATFORM_CHANNEL, PLUME_METHOD_SHOW_OTHER_INSTANCE, {});
  const auto shown = co_await reply;
  // Only a reply of exactly one byte with the value 1 counts as shown; an empty or longer one
  // reads as false.
  co_return shown.size() == 1 && shown[0] == 1;
}

async::Future<std::vector<std::uint8_t>> AppServices::invokeMethod(std::string channel, std::string method,
                                                                   std::vector<std::uint8_t> args) {
  return host_.invokeMethod(std::move(channel), std::move(method), std::move(args));
}

Subscription AppServices::listen(const std::string& channel, EventHandler handler) {
  return host_.listen(channel, std::move(handler));
}

void AppServices::closeWindow() { host_.closeWindow(); }

void AppServices::finishBeforeExit(std::string what, async::Future<void> work) {
  host_.finishBeforeExit(std::move(what), std::move(work));
}

}  // namespace sdk
