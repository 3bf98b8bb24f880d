#pragma once
// What a native plug-in gets from the engine: a registrar per plug-in name, and through it a
// messenger that carries method calls from the application and events back to it, and read
// access to the asset bundle.
//
// Threads: method handlers run on the platform thread (the host's main thread), one call at a
// time, in the order the application made them. Replies and events may be sent from any thread
// (an audio callback, a worker); they reach the application on its UI thread.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#include "plume/export.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PlumePluginRegistrar* PlumePluginRegistrarRef;
typedef struct PlumeMessenger* PlumeMessengerRef;
typedef struct PlumeMethodReply* PlumeMethodReplyRef;

// A method call on a channel: the method name, the argument bytes (valid during the call) and
// the reply, which the handler must send exactly once, now or later, from any thread.
typedef void (*PlumeMethodHandler)(void* user_data, const char* method, const uint8_t* args, size_t size,
                                   PlumeMethodReplyRef reply);

typedef void (*PlumeBytesSink)(void* user_data, const uint8_t* data, size_t size);

// The plug-in's name, as it was requested.
PLUME_EXPORT const char* PlumePluginRegistrarGetName(PlumePluginRegistrarRef registrar);

PLUME_EXPORT PlumeMessengerRef PlumePluginRegistrarGetMessenger(PlumePluginRegistrarRef registrar);

// Reads an asset of the bundle (a relative path such as "assets/split.mp3") and hands its bytes
// to `sink` during the call. Paths that would leave the bundle are refused. On failure returns
// false and writes a message (truncated to `error_size`, zero-terminated) into `error`.
PLUME_EXPORT bool PlumePluginRegistrarReadAsset(PlumePluginRegistrarRef registrar, const char* path,
                                                PlumeBytesSink sink, void* user_data, char* error,
                                                size_t error_size);

// Called on the platform thread when the engine goes away, after the application has stopped:
// the plug-in releases what it holds. One callback per registrar; a later call replaces it.
PLUME_EXPORT void PlumePluginRegistrarSetDestroyCallback(PlumePluginRegistrarRef registrar,
                                                         void (*callback)(void* user_data), void* user_data);

// Routes the method calls of `channel` to `handler`; a null handler removes the route, and calls
// to a channel without one fail with a message naming it.
PLUME_EXPORT void PlumeMessengerSetMethodHandler(PlumeMessengerRef messenger, const char* channel,
                                                 PlumeMethodHandler handler, void* user_data);

// Sends an event on `channel` to the application. Any thread; the bytes are copied.
PLUME_EXPORT void PlumeMessengerSendEvent(PlumeMessengerRef messenger, const char* channel, const uint8_t* data,
                                          size_t size);

// Completes a method call with a result, or with a failure message. Either one, once; the reply
// is freed by it.
PLUME_EXPORT void PlumeMethodReplySuccess(PlumeMethodReplyRef reply, const uint8_t* data, size_t size);
PLUME_EXPORT void PlumeMethodReplyError(PlumeMethodReplyRef reply, const char* message);

#ifdef __cplusplus
}
#endif
