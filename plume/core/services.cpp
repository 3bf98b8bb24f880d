/*
 * Dispatches numbered service calls to the thread each one needs and completes the caller from
 * there. Asset and documents work goes to the worker, clipboard and screensaver work to the
 * platform loop, and orientations are handled on the calling thread. Jobs carry their own copies
 * of `done` and of the text they need, because `call` returns before they run.
 */
#include "plume/core/services.h"

#include <exception>
#include <span>
#include <string_view>
#include <utility>

#include "plume/core/messenger.h"

namespace plume {

namespace {

std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::string textOf(const std::vector<std::uint8_t>& args) { return std::string(args.begin(), args.end()); }

std::uint8_t oneByte(const std::vector<std::uint8_t>& args, const char* service) {
  if (args.size() != 1) throw std::invalid_argument(std::string(service) + " takes one byte");
  return args[0];
}

}  // namespace

Services::Services(const AssetBundle& assets, PlatformServices& platform, async::EventLoop& platformLoop)
    : assets_(assets), platform_(platform), platformLoop_(platformLoop) {}

// `worker_` is declared last and so destroyed first, while the members its jobs use still exist.
Services::~Services() = default;

void Services::call(std::uint32_t service, std::vector<std::uint8_t> args, PlumeCompletion done) {
  // Runs `work` where it belongs and turns what it throws into the call's failure.
  auto run = [done](auto&& work) {
    try {
      work();
    } catch (const std::exception& error) {
      completeWithError(done, error.what());
    }
  };
  switch (service) {
    case PLUME_SERVICE_READ_ASSET:
      worker_.submit([this, run, done, path = textOf(args)] {
        run([&] { complete(done, PLUME_STATUS_OK, assets_.readBytes(path)); });
      });
      return;
    case PLUME_SERVICE_DOCUMENTS_DIR:
      worker_.submit([this, run, done] {
        run([&] {
          const std::u8string path = platform_.documentsDirectory().u8string();
          complete(done, PLUME_STATUS_OK, std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
        });
      });
      return;
    case PLUME_SERVICE_CLIPBOARD_GET:
      platformLoop_.post([this, run, done] {
        run([&] {
          const auto text = platform_.clipboardText();
          if (text) {
            complete(done, PLUME_STATUS_OK, bytesOf(*text));
          } else {
            // Tells a clipboard without text apart from one holding empty text, which completes
            // with OK and no bytes.
            complete(done, PLUME_STATUS_NONE, {});
          }
        });
      });
      return;
    case PLUME_SERVICE_CLIPBOARD_SET:
      platformLoop_.post([this, run, done, text = textOf(args)] {
        run([&] {
          platform_.setClipboardText(text);
          complete(done, PLUME_STATUS_OK, {});
        });
      });
      return;
    case PLUME_SERVICE_WAKE_LOCK:
      run([&] {
        // Checked before posting, so a malformed argument fails during the call and leaves the
        // state unchanged.
        const bool on = oneByte(args, "the wake lock") != 0;
        // Set at once for `wakeLockOn`, while `inhibited_` follows when the platform thread has
        // run the task.
        keepScreenOn_ = on;
        platformLoop_.post([this, on, done] {
          setWakeLock(on);
          complete(done, PLUME_STATUS_OK, {});
        });
      });
      return;
    case PLUME_SERVICE_ORIENTATIONS:
      run([&] {
        // `oneByte` throws before the assignment, so a refused call keeps the earlier
        // orientations.
        orientations_ = oneByte(args, "the preferred orientations");
        complete(done, PLUME_STATUS_OK, {});
      });
      return;
    default:
      completeWithError(done, "unknown service " + std::to_string(service));
  }
}

void Services::setWakeLock(bool on) {
  // Repeated requests stop here; `inhibited_` holds what the platform was last told.
  if (on == inhibited_) return;
  platform_.setScreenSaverInhibited(on);
  inhibited_ = on;
}

}  // namespace plume
