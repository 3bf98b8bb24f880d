#include "sdk/app_services.h"

#include "sdk/abi_host.h"

namespace sdk {

namespace {
thread_local AppServices* tCurrent = nullptr;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }
}  // namespace

AppServices::AppServices(AbiHost& host) : host_(host) { tCurrent = this; }

AppServices::~AppServices() {
  if (tCurrent == this) tCurrent = nullptr;
}

AppServices& AppServices::current() {
  if (tCurrent == nullptr) throw std::logic_error("no application runs on this thread");
  return *tCurrent;
}

ui::Host& AppServices::host() { return host_; }

const std::vector<std::string>& AppServices::arguments() const { return host_.arguments(); }

async::Future<std::vector<std::uint8_t>> AppServices::loadAsset(std::string path) {
  co_return valueOf(co_await host_.callService(PLUME_SERVICE_READ_ASSET, bytesOf(path)));
}

async::Future<std::string> AppServices::loadAssetText(std::string path) {
  const auto bytes = co_await loadAsset(std::move(path));
  co_return std::string(bytes.begin(), bytes.end());
}

async::Future<std::filesystem::path> AppServices::documentsDirectory() {
  const auto bytes = valueOf(co_await host_.callService(PLUME_SERVICE_DOCUMENTS_DIR, {}));
  co_return std::filesystem::path(std::u8string(bytes.begin(), bytes.end()));
}

async::Future<std::vector<std::uint8_t>> AppServices::invokeMethod(std::string channel, std::string method,
                                                                   std::vector<std::uint8_t> args) {
  co_return valueOf(co_await host_.invokeMethod(channel, method, args));
}

Subscription AppServices::listen(const std::string& channel, EventHandler handler) {
  return host_.listen(channel, std::move(handler));
}

void AppServices::closeWindow() { host_.closeWindow(); }

}  // namespace sdk
