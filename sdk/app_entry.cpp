// The entry the engine calls on the UI thread of an application library (linked into every app
// library by sdk_add_app).

#include <cstdio>
#include <exception>

#include "async/event_loop.h"
#include "async/worker_pool.h"
#include "plume/app_abi.h"
#include "sdk/abi_host.h"
#include "sdk/app_services.h"

#if defined(_WIN32)
#define PLUME_APP_EXPORT __declspec(dllexport)
#else
#define PLUME_APP_EXPORT __attribute__((visibility("default")))
#endif

namespace {
// After the window closed, the application's queued work gets this long to finish; what it handed
// to AppServices::finishBeforeExit (the store's close, behind its last writes) is waited for
// however long it takes.
constexpr auto kShutdownBound = std::chrono::seconds(4);

// The UI thread's loop is the application's last boundary: an exception that escaped an input
// handler, a timer or a task is written here, and the application goes on with the next event.
void writeUncaught(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "app: uncaught on the UI thread: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "app: uncaught on the UI thread: an exception that is not a std::exception\n");
  }
  std::fflush(stderr);
}
}  // namespace

extern "C" PLUME_APP_EXPORT int32_t PlumeAppMain(const PlumeHostApi* api, int32_t argc, const char* const* argv) {
  if (api == nullptr || api->abi_version != PLUME_APP_ABI_VERSION) {
    std::fprintf(stderr, "app: the engine speaks another version of the application interface\n");
    return 2;
  }
  std::vector<std::string> arguments(argv, argv + argc);
  async::EventLoop loop;
  loop.setFailureHandler(writeUncaught);
  sdk::AbiHost host(*api, loop, std::move(arguments));
  sdk::AppServices services(host);
  api->attach(api->host, host.appApi());
  int32_t result = 0;
  try {
    std::unique_ptr<ui::View> view = sdk::startApplication(services);
    host.setView(view.get());
    host.runUntilShutdown(kShutdownBound);
    host.setView(nullptr);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "app: %s\n", error.what());
    result = 1;
  }
  api->attach(api->host, nullptr);
  // The library's worker threads end here, while the engine still waits for the entry: once it
  // returns the library may be unloaded, and a Windows DLL cannot join threads while unloading.
  async::WorkerPool::shared().stop();
  return result;
}
