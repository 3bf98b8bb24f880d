// The C functions native plug-ins call. They are compiled into the engine library itself (not
// through a static archive), so that the library exports them.

#include <algorithm>
#include <cstring>
#include <exception>
#include <string_view>

#include "plume/core/messenger.h"
#include "plume/core/plugin_registrar.h"

extern "C" {

// The pointer refers to the registrar's own string, so it is valid only while the registrar lives.
const char* PlumePluginRegistrarGetName(PlumePluginRegistrarRef registrar) { return registrar->name.c_str(); }

PlumeMessengerRef PlumePluginRegistrarGetMessenger(PlumePluginRegistrarRef registrar) {
  return registrar->messenger->handle();
}

bool PlumePluginRegistrarReadAsset(PlumePluginRegistrarRef registrar, const char* path, PlumeBytesSink sink,
                                   void* user_data, char* error, size_t error_size) {
  // A failed read, or a `std::exception` from the sink, becomes a false result here instead of
  // passing into the plug-in's C code.
  try {
    const auto bytes = registrar->assets->readBytes(path != nullptr ? path : "");
    // `bytes` is local to this call, so the sink must use or copy the data before it returns.
    sink(user_data, bytes.data(), bytes.size());
    return true;
  } catch (const std::exception& failure) {
    if (error != nullptr && error_size > 0) {
      const std::string_view message = failure.what();
      // One byte is kept for the terminator: with `error_size` 8, a 20-byte message is cut to 7
      // bytes plus the zero.
      const std::size_t n = std::min(message.size(), error_size - 1);
      std::memcpy(error, message.data(), n);
      error[n] = '\0';
    }
    return false;
  }
}

void PlumePluginRegistrarSetDestroyCallback(PlumePluginRegistrarRef registrar, void (*callback)(void*),
                                            void* user_data) {
  // There is one slot: a later call replaces the earlier callback, and null clears it.
  registrar->onDestroy = callback;
  registrar->onDestroyData = user_data;
}

}  // extern "C"

extern "C" {

void PlumeMethodReplySuccess(PlumeMethodReplyRef reply, const uint8_t* data, size_t size) {
  // Frees the reply, so the plug-in must not use the handle again.
  plume::replySuccess(reply, std::span(data, size));
}

void PlumeMethodReplyError(PlumeMethodReplyRef reply, const char* message) {
  // A null message still completes the call as an error, with empty text.
  plume::replyError(reply, message != nullptr ? message : "");
}

void PlumeMessengerSetMethodHandler(PlumeMessengerRef messenger, const char* channel, PlumeMethodHandler handler,
                                    void* user_data) {
  // A null handler removes the channel's route.
  plume::Messenger::from(messenger).setHandler(channel, handler, user_data);
}

void PlumeMessengerSendEvent(PlumeMessengerRef messenger, const char* channel, const uint8_t* data, size_t size) {
  plume::Messenger::from(messenger).sendEvent(channel, std::span(data, size));
}

}  // extern "C"
