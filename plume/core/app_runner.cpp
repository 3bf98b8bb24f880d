/*
 * Runs the application's entry on a UI thread of its own and bridges it to the engine through a
 * table of C function pointers. Calls from the application arrive at the static thunks, which
 * recover the runner from `host` and pass on to the backend or the messenger; input, font changes
 * and the shutdown request go the other way through `app_`. The mutex guards `app_`, the state
 * flags, the exit code and the metrics, and `changed_` wakes `start`. The end of the entry travels
 * through the platform loop, which `stop` runs while it waits.
 */
#include "plume/core/app_runner.h"

#include <exception>
#include <string>

#include "async/run_until.h"
#include <utility>

namespace plume {

AppRunner::AppRunner(Backend& backend, Messenger& messenger, async::EventLoop& platform)
    : backend_(backend), messenger_(messenger), platform_(platform) {
  api_.abi_version = PLUME_APP_ABI_VERSION;
  // The table carries this object's address, so the runner has to stay at one place for as long as
  // the application may call it.
  api_.host = this;
  api_.attach = &AppRunner::attachThunk;
  api_.present = &AppRunner::presentThunk;
  api_.shape = &AppRunner::shapeThunk;
  api_.invoke_method = &AppRunner::invokeMethodThunk;
  api_.window_metrics = &AppRunner::windowMetricsThunk;
  api_.request_close = &AppRunner::requestCloseThunk;
  api_.set_title = &AppRunner::setTitleThunk;
}

AppRunner::~AppRunner() { stop(); }

bool AppRunner::start(PlumeAppEntry entry, PlumeAppVersion version, std::vector<std::string> arguments,
                      std::string& error) {
  const std::string rebuild = "; build it again with this engine's sdk";
  // Both version checks come before the thread is made, so a refused library leaves nothing to
  // join.
  if (version == nullptr) {
    error = "the application library was built for an older engine: it names no version of the application "
            "interface, and this engine speaks version " + std::to_string(PLUME_APP_ABI_VERSION) + rebuild;
    return false;
  }
  if (const std::uint32_t theirs = version(); theirs != PLUME_APP_ABI_VERSION) {
    error = "the application library speaks version " + std::to_string(theirs) +
            " of the application interface, this engine version " + std::to_string(PLUME_APP_ABI_VERSION) +
            rebuild;
    return false;
  }
  thread_ = std::thread([this, entry, arguments = std::move(arguments)]() mutable { runEntry(entry, std::move(arguments)); });
  std::unique_lock lock(mutex_);
  // Either event ends the wait: an entry that returns without attaching would otherwise leave
  // `start` blocked for good. If it attached and has already returned, the answer is still true,
  // and `finished()` tells the rest.
  changed_.wait(lock, [this] { return attachedOnce_ || finished_; });
  if (attachedOnce_) return true;
  lock.unlock();
  // After the join `thread_` is no longer joinable, so a later `stop` returns at once, and
  // `exitCode_` can be read without the lock because its writer has ended.
  thread_.join();
  error = "the application library's entry returned " + std::to_string(exitCode_) + " before it started";
  return false;
}

void AppRunner::runEntry(PlumeAppEntry entry, std::vector<std::string> arguments) {
  // The pointers borrow from `arguments`, which lives in this frame until the entry has returned.
  std::vector<const char*> argv;
  argv.reserve(arguments.size());
  for (const auto& argument : arguments) argv.push_back(argument.c_str());
  const int result = entry(&api_, static_cast<std::int32_t>(argv.size()), argv.empty() ? nullptr : argv.data());
  bool closeWindow = false;
  {
    std::lock_guard lock(mutex_);
    // `deliver` and `fontsChanged` call the application under this same mutex, so once `app_` is
    // null none of their calls is still under way.
    app_ = nullptr;
    finished_ = true;
    exitCode_ = result;
    // True only for an application that attached and then ended unasked; a failed start or a
    // shutdown through `stop` leaves the window alone.
    closeWindow = attachedOnce_ && !shutdownRequested_;
  }
  messenger_.setEventSink({});
  changed_.notify_all();
  // The promise is captured by shared pointer, so the posted task doesn't depend on the runner's
  // lifetime.
  platform_.post([ended = ended_] { ended->setValue(); });
  // An application that ends by itself takes its window with it.
  if (closeWindow) backend_.requestClose();
}

void AppRunner::deliver(const PlumeInputEvent& event) {
  std::lock_guard lock(mutex_);
  if (app_ != nullptr) app_->post_input(app_->app, &event);
}

void AppRunner::fontsChanged() {
  std::lock_guard lock(mutex_);
  if (app_ != nullptr) app_->fonts_changed(app_->app);
}

void AppRunner::setMetrics(double width, double height, double scale) {
  std::lock_guard lock(mutex_);
  // Only stored here; the application fetches the values through `windowMetricsThunk`, and the
  // shared lock keeps it from reading a new width with an old height.
  width_ = width;
  height_ = height;
  scale_ = scale;
}

void AppRunner::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    // `app_` is null if the entry has returned already; the flag is set all the same, and it makes
    // this request go out once at most.
    if (app_ != nullptr && !shutdownRequested_) app_->request_shutdown(app_->app);
    shutdownRequested_ = true;
  }
  // The application bounds its own drain; this waits for it without a deadline of its own.
  async::runUntil(platform_, endedFuture_);
  // The future completes from a task the UI thread posts shortly before its end, so the thread may
  // still have a few steps to run.
  thread_.join();
}

bool AppRunner::finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

int AppRunner::exitCode() const {
  std::lock_guard lock(mutex_);
  return exitCode_;
}

void AppRunner::attachThunk(void* host, const PlumeAppApi* app) {
  auto& self = *static_cast<AppRunner*>(host);
  {
    std::lock_guard lock(self.mutex_);
    self.app_ = app;
    if (app != nullptr) self.attachedOnce_ = true;
  }
  // A null `app` detaches: input stops because `app_` is null, and events stop because the sink is
  // emptied.
  if (app == nullptr) {
    self.messenger_.setEventSink({});
    return;
  }
  // The sink keeps the bare `app` pointer, hence its removal both on detaching and after the entry
  // returns.
  self.messenger_.setEventSink([app](const std::string& channel, std::span<const std::uint8_t> data) {
    app->post_event(app->app, channel.c_str(), data.data(), data.size());
  });
  self.changed_.notify_all();
}

void AppRunner::presentThunk(void* host, const PlumeFrame* frame) {
  gfx::Damage damage;
  damage.whole = frame->whole != 0;
  // With `whole` set the rectangle list stays empty and the frame's own list is not read.
  if (!damage.whole) {
    damage.rects.reserve(frame->damage_count);
    for (std::size_t i = 0; i < frame->damage_count; ++i) {
      const PlumeRect& r = frame->damage[i];
      damage.rects.push_back(gfx::Rect{r.x, r.y, r.width, r.height});
    }
  }
  static_cast<AppRunner*>(host)->backend_.present(std::span(frame->display_list, frame->size), damage);
}

void AppRunner::shapeThunk(void* host, const std::uint8_t* data, std::size_t size, PlumeCompletion respond) {
  std::vector<std::uint8_t> response;
  try {
    // An exception must not cross the C interface, so a std::exception from the backend becomes an
    // error answer carrying its text.
    response = static_cast<AppRunner*>(host)->backend_.shape(std::span(data, size));
  } catch (const std::exception& error) {
    completeWithError(respond, error.what());
    return;
  }
  complete(respond, PLUME_STATUS_OK, response);
}

void AppRunner::invokeMethodThunk(void* host, const char* channel, const char* method, const std::uint8_t* args,
                                  std::size_t size, PlumeCompletion done) {
  // The arguments are copied, so the call handed to the messenger does not refer to the caller's
  // buffer.
  static_cast<AppRunner*>(host)->messenger_.invoke(channel, method, std::vector<std::uint8_t>(args, args + size), done);
}

void AppRunner::windowMetricsThunk(void* host, double* width, double* height, double* scale) {
  auto& self = *static_cast<AppRunner*>(host);
  std::lock_guard lock(self.mutex_);
  *width = self.width_;
  *height = self.height_;
  *scale = self.scale_;
}

void AppRunner::requestCloseThunk(void* host) { static_cast<AppRunner*>(host)->backend_.requestClose(); }

void AppRunner::setTitleThunk(void* host, const char* title) {
  // Building a std::string from a null pointer is undefined, so a null title becomes an empty one.
  static_cast<AppRunner*>(host)->backend_.setTitle(title != nullptr ? title : "");
}

}  // namespace plume
