/*
 * Serves the built-in platform channel as an ordinary messenger handler whose user data is the
 * channel object. `handleThunk` turns the C arguments into owned strings and `handle` picks the
 * method by name. Asset and documents work is handed to the worker and replied to from there,
 * while the rest is replied to before `handle` returns. Either way `answer` turns a thrown
 * exception into an error reply.
 */
#include "plume/core/platform_channel.h"

#include <exception>
#include <span>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace plume {

namespace {

// Only a view: the text must outlive the reply call it is passed to.
std::span<const std::uint8_t> bytesOf(std::string_view text) {
  return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

std::uint8_t oneByte(const std::string& args, const char* what) {
  // Counts bytes, so a single zero byte is a valid argument while an empty string or "ab" throws.
  if (args.size() != 1) throw std::invalid_argument(std::string(what) + " takes one byte");
  return static_cast<std::uint8_t>(args[0]);
}

// Runs `work`, which replies, and turns what it throws into the call's failure.
template <class Work>
void answer(PlumeMethodReplyRef reply, Work&& work) {
  // `work` must do all that can throw before it replies, because sending frees the reply and a
  // second one would use freed memory.
  try {
    work();
  } catch (const std::exception& error) {
    replyError(reply, error.what());
  }
}

}  // namespace

PlatformChannel::PlatformChannel(Messenger& messenger, const AssetBundle& assets, PlatformServices& platform)
    : messenger_(messenger), assets_(assets), platform_(platform) {
  messenger_.setHandler(PLUME_PLATFORM_CHANNEL, &PlatformChannel::handleThunk, this);
}

PlatformChannel::~PlatformChannel() {
  // Done first, so calls still queued on the loop find no route and fail instead of reaching a
  // destroyed object.
  messenger_.setHandler(PLUME_PLATFORM_CHANNEL, nullptr, nullptr);
  // The screen may blank again once the application is gone (on Windows the request would
  // otherwise outlive the engine: it belongs to the host's thread).
  if (inhibited_) platform_.setScreenSaverInhibited(false);
}

void PlatformChannel::handleThunk(void* self, const char* method, const std::uint8_t* args, std::size_t size,
                                  PlumeMethodReplyRef reply) {
  // The argument bytes last only as long as the handler call, but worker jobs run later, hence the
  // copy.
  static_cast<PlatformChannel*>(self)->handle(method, std::string(reinterpret_cast<const char*>(args), size), reply);
}

void PlatformChannel::handle(std::string_view method, std::string args, PlumeMethodReplyRef reply) {
  if (method == PLUME_METHOD_LOAD_ASSET) {
    worker_.submit([this, reply, path = std::move(args)] {
      answer(reply, [&] { replySuccess(reply, assets_.readBytes(path)); });
    });
  } else if (method == PLUME_METHOD_DOCUMENTS_DIRECTORY) {
    worker_.submit([this, reply] {
      answer(reply, [&] {
        const std::u8string path = platform_.documentsDirectory().u8string();
        replySuccess(reply, std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()));
      });
    });
  } else if (method == PLUME_METHOD_GET_CLIPBOARD) {
    // A clipboard without text is answered like one holding empty text: success with no bytes.
    answer(reply, [&] { replySuccess(reply, bytesOf(platform_.clipboardText().value_or(""))); });
  } else if (method == PLUME_METHOD_SET_CLIPBOARD) {
    answer(reply, [&] {
      platform_.setClipboardText(args);
      replySuccess(reply, {});
    });
  } else if (method == PLUME_METHOD_SET_WAKE_LOCK) {
    answer(reply, [&] {
      setWakeLock(oneByte(args, "the wake lock") != 0);
      replySuccess(reply, {});
    });
  } else if (method == PLUME_METHOD_SHOW_OTHER_INSTANCE) {
    answer(reply, [&] {
      const std::uint8_t shown = platform_.showOtherInstance() ? 1 : 0;
      // Pointing at a local is fine here, since the completion runs before `replySuccess` returns.
      replySuccess(reply, std::span(&shown, 1));
    });
  } else if (method == PLUME_METHOD_SET_ORIENTATIONS) {
    answer(reply, [&] {
      orientations_ = oneByte(args, "the preferred orientations");
      replySuccess(reply, {});
    });
  } else {
    replyError(reply, "the platform has no method \"" + std::string(method) + "\"");
  }
}

void PlatformChannel::setWakeLock(bool on) {
  // Forwards changes only: on, on, off reaches the platform as true, false.
  if (on == inhibited_) return;
  platform_.setScreenSaverInhibited(on);
  inhibited_ = on;
}

}  // namespace plume
