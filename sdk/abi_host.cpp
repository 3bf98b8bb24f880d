/*
 * Connects the application's view and event loop to the engine through two tables of C functions:
 * one it calls and one it fills in for the engine. Calls from the engine enter through static
 * thunks that post tasks to the loop, where the view and the listeners are then called. Calls to
 * the engine go out directly, and their replies come back as futures. A shutdown request stops the
 * loop, after which runUntilShutdown keeps turning it until the registered work has ended or
 * nothing can finish it.
 */
#include "sdk/abi_host.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>

#include "sdk/input_translation.h"
#include "ui/runtime.h"

namespace sdk {

AbiHost::AbiHost(const PlumeHostApi& api, async::EventLoop& loop, std::vector<std::string> arguments)
    : api_(api),
      loop_(loop),
      loopRef_(loop.ref()),
      arguments_(std::move(arguments)),
      shaper_(api),
      self_(std::make_shared<AbiHost*>(this)) {
  double width = 0;
  double height = 0;
  double scale = 1;
  api_.window_metrics(api_.host, &width, &height, &scale);
  metrics_ = ui::WindowMetrics{{static_cast<float>(width), static_cast<float>(height)}, static_cast<float>(scale)};
  // The thunks get this address back as their app argument, so the host must stay in place while
  // the engine can call them.
  appApi_.app = this;
  appApi_.post_input = &AbiHost::postInputThunk;
  appApi_.post_event = &AbiHost::postEventThunk;
  appApi_.fonts_changed = &AbiHost::fontsChangedThunk;
  appApi_.request_shutdown = &AbiHost::requestShutdownThunk;
}

// Subscriptions hold only a weak reference to this cell. Clearing it first makes those released
// while the members are destroyed, or later, do nothing instead of reaching into listeners_.
AbiHost::~AbiHost() { *self_ = nullptr; }

// The toolkit has paced the frame already: it goes to the engine at once.
void AbiHost::present(ui::DisplayList frame) {
  const auto bytes = frame.bytes();
  api_.present(api_.host, bytes.data(), bytes.size());
}

// Rasterising a frame costs milliseconds on the UI thread, building one a fraction of that: at
// most one frame per display refresh leaves the rest of the thread to the work that causes them.
async::EventLoop::Duration AbiHost::frameInterval() const { return ui::Runtime::kFrameInterval; }

async::Future<std::vector<std::uint8_t>> AbiHost::invokeMethod(std::string channel, std::string method,
                                                               std::vector<std::uint8_t> args) {
  // Making the completion needs a current loop on this thread. An error status becomes a
  // ServiceError in valueOf and reaches whoever awaits the future.
  auto call = makeCall();
  api_.invoke_method(api_.host, channel.c_str(), method.c_str(), args.data(), args.size(), call.completion);
  co_return valueOf(co_await call.future);
}

async::Future<std::optional<std::string>> AbiHost::clipboardText() {
  auto reply = invokeMethod(PLUME_PLATFORM_CHANNEL, PLUME_METHOD_GET_CLIPBOARD, {});
  const auto bytes = co_await reply;
  // A reply of zero bytes counts as no text, so an empty string is never returned.
  if (bytes.empty()) co_return std::nullopt;
  co_return std::string(bytes.begin(), bytes.end());
}

async::Future<void> AbiHost::setClipboardText(std::string text) {
  auto reply = invokeMethod(PLUME_PLATFORM_CHANNEL, PLUME_METHOD_SET_CLIPBOARD,
                            std::vector<std::uint8_t>(text.begin(), text.end()));
  co_await reply;
}

// A string_view need not end in a zero, which the C call needs; the temporary string lasts until
// the call returns.
void AbiHost::setWindowTitle(std::string_view title) { api_.set_title(api_.host, std::string(title).c_str()); }

Subscription AbiHost::listen(const std::string& channel, AppServices::EventHandler handler) {
  const std::uint64_t id = nextListener_++;
  listeners_[channel][id] = std::move(handler);
  return Subscription([self = std::weak_ptr<AbiHost*>(self_), channel, id] {
    auto alive = self.lock();
    if (!alive || *alive == nullptr) return;
    auto& host = **alive;
    auto it = host.listeners_.find(channel);
    if (it == host.listeners_.end()) return;
    it->second.erase(id);
    if (it->second.empty()) host.listeners_.erase(it);
  });
}

void AbiHost::dispatchEvent(const std::string& channel, const std::vector<std::uint8_t>& data) {
  auto it = listeners_.find(channel);
  if (it == listeners_.end()) return;
  // A handler may end its own or another subscription; call those still subscribed.
  std::vector<std::uint64_t> ids;
  for (const auto& [id, handler] : it->second) ids.push_back(id);
  for (auto id : ids) {
    auto channelListeners = listeners_.find(channel);
    if (channelListeners == listeners_.end()) return;
    auto listener = channelListeners->second.find(id);
    if (listener == channelListeners->second.end()) continue;
    // The copy keeps the handler alive if it ends its own subscription, which erases the stored
    // one mid-call. With ids 1 and 2, if 1 ends 2, the lookup for 2 misses and it is skipped; a
    // listener added meanwhile waits for the next event.
    auto handler = listener->second;
    handler(data);
  }
}

void AbiHost::handleInput(const PlumeInputEvent& event) {
  if (shuttingDown_ || view_ == nullptr) return;
  auto input = toInputEvent(event);
  if (!input) return;
  // Recorded before the view handles the resize, so that fontsChangedThunk can later lay out again
  // at the current size.
  if (auto* resize = std::get_if<ui::ResizeEvent>(&*input)) metrics_ = resize->metrics;
  view_->handle(*input);
}

void AbiHost::finishBeforeExit(std::string what, async::Future<void> work) {
  // The callback copies the name because the original is moved into finishing_ below.
  work.subscribe(loopRef_, [what](const async::Future<void>& done) {
    const std::exception_ptr error = done.error();
    if (!error) return;
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "app: %s failed: %s\n", what.c_str(), e.what());
    } catch (...) {
      std::fprintf(stderr, "app: %s failed\n", what.c_str());
    }
    std::fflush(stderr);
  });
  finishing_.push_back(Finishing{std::move(what), std::move(work)});
}

void AbiHost::runUntilShutdown(async::EventLoop::Duration bound) {
  loop_.run();
  // Timers are not waited for; nothing that must be kept waits on one. A turn that ends before
  // everything has settled has run every task queued by then, the failure reports included.
  const auto finished = [this] {
    return std::all_of(finishing_.begin(), finishing_.end(), [](const Finishing& f) { return f.work.isReady(); });
  };
  for (;;) {
    // The bound limits one turn, not the whole wait: work still running when it passes gets
    // another turn.
    const bool settled = loop_.runUntilSettled(loop_.now() + bound);
    if (finished()) return;
    if (settled) break;
  }
  for (const Finishing& f : finishing_) {
    if (f.work.isReady()) continue;
    std::fprintf(stderr, "app: %s did not finish: nothing left running could finish it\n", f.what.c_str());
  }
  std::fflush(stderr);
}

void AbiHost::postInputThunk(void* app, const PlumeInputEvent* event) {
  auto& host = *static_cast<AbiHost*>(app);
  host.loopRef_.post([&host, copy = *event] { host.handleInput(copy); });
}

void AbiHost::postEventThunk(void* app, const char* channel, const std::uint8_t* data, std::size_t size) {
  auto& host = *static_cast<AbiHost*>(app);
  host.loopRef_.post([&host, name = std::string(channel), bytes = std::vector<std::uint8_t>(data, data + size)] {
    host.dispatchEvent(name, bytes);
  });
}

void AbiHost::fontsChangedThunk(void* app) {
  auto& host = *static_cast<AbiHost*>(app);
  // Laying out again at the same metrics measures every text anew with the reloaded fonts.
  host.loopRef_.post([&host] {
    if (host.shuttingDown_ || host.view_ == nullptr) return;
    host.view_->handle(ui::ResizeEvent{host.metrics_});
  });
}

void AbiHost::requestShutdownThunk(void* app) {
  auto& host = *static_cast<AbiHost*>(app);
  host.loopRef_.post([&host] {
    if (host.shuttingDown_) return;
    // Set before the close event, so input and font changes queued behind this task are ignored
    // and a second request does nothing.
    host.shuttingDown_ = true;
    if (host.view_ != nullptr) host.view_->handle(ui::CloseEvent{});
    host.loop_.stop();
  });
}

}  // namespace sdk
