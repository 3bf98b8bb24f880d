#pragma once
// The engine's embedder API: what a host program calls to run an application library in a
// window. Every function here is called on the host's main thread (the platform thread), which
// also owns the window and runs its loop.
//
// Life cycle:
//   engine = PlumeEngineCreate(...)            the project's paths; nothing runs yet
//   vc = PlumeViewControllerCreate(w, h, engine)
//                                              takes the engine over (even on failure), opens the
//                                              view, starts the UI thread, loads the application
//                                              library and runs its entry there; null on failure
//   registrar = PlumeEngineGetPluginRegistrar(engine, "name"); plug-in entry(registrar)
//   Linux:   PlumeViewControllerRunLoop(vc)    until the window closes
//   Windows: the host's own message loop; the view is a child window that the host puts into
//            its top-level window, and the host offers that window's messages to the engine
//            first (PlumeViewControllerHandleTopLevelWindowMessage)
//   PlumeViewControllerDestroy(vc)             disposes the application, lets the work queued on
//                                              the UI thread finish (a few seconds at most), then
//                                              ends the UI thread, the view and the engine
//
// Relative paths resolve against the directory of the running executable, so a host started
// from any working directory finds its data. Paths are the platform's own strings: UTF-16 on
// Windows, UTF-8 elsewhere.

#include <stdbool.h>
#include <stdint.h>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "plume/export.h"
#include "plume/plugin_registrar.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct PlumeEngine* PlumeEngineRef;
typedef struct PlumeViewController* PlumeViewControllerRef;
typedef struct PlumeView* PlumeViewRef;

#if defined(_WIN32)
typedef wchar_t PlumePathChar;
typedef HWND PlumeNativeWindow;
#else
typedef char PlumePathChar;
typedef void* PlumeNativeWindow;  // an SDL_Window*
#endif

// Makes an engine for a project: the asset bundle folder, the ICU data file (unused: text
// handling needs no separate data file; kept for the same project on every platform) and the
// application library, each a zero-terminated path, plus the entry arguments (`argc` UTF-8
// strings, in order; `argv` may be null when `argc` is 0). The strings are copied. Returns null
// when a path is missing.
PLUME_EXPORT PlumeEngineRef PlumeEngineCreate(const PlumePathChar* assets_path, const PlumePathChar* icu_data_path,
                                              const PlumePathChar* app_library_path, int32_t argc,
                                              const char* const* argv);

// Destroys an engine that was never handed to PlumeViewControllerCreate. Returns false for null.
PLUME_EXPORT bool PlumeEngineDestroy(PlumeEngineRef engine);

// Opens the view (`width` x `height` pixels: a top-level window on Linux, a child window on
// Windows) and starts the application in it. The view controller owns the engine from here on,
// also when this fails: on failure the engine is destroyed and null is returned (the reason goes
// to standard error).
PLUME_EXPORT PlumeViewControllerRef PlumeViewControllerCreate(int width, int height, PlumeEngineRef engine);

// Disposes the application, drains its queued work (bounded), then destroys the view, the UI
// thread and the engine. Null is ignored.
PLUME_EXPORT void PlumeViewControllerDestroy(PlumeViewControllerRef controller);

// The view of a view controller; it lives as long as the controller.
PLUME_EXPORT PlumeViewRef PlumeViewControllerGetView(PlumeViewControllerRef controller);

// The view's native window (an SDL_Window* on Linux, the child window's HWND on Windows), for
// hosts that place or decorate it.
PLUME_EXPORT PlumeNativeWindow PlumeViewGetNativeWindow(PlumeViewRef view);

#if defined(_WIN32)

// Offers a message of the host's top-level window to the engine. Returns true when the engine
// handled it; `*result` then holds what the window procedure must return, and the host does
// nothing else with the message. False leaves `*result` untouched.
PLUME_EXPORT bool PlumeViewControllerHandleTopLevelWindowMessage(PlumeViewControllerRef controller, HWND hwnd,
                                                                 UINT message, WPARAM wparam, LPARAM lparam,
                                                                 LRESULT* result);

// The effective DPI of a monitor, 96 meaning a scale of 1: the monitor's own where the system
// can tell it, else the screen's, else 96.
PLUME_EXPORT UINT PlumeMonitorDpi(HMONITOR monitor);

#else

// Sets the view window's title (UTF-8).
PLUME_EXPORT void PlumeViewSetTitle(PlumeViewRef view, const char* title);

// The smallest the user can size the view's window to, in logical pixels: scaled by the
// display's scale, each side rounded up. A window smaller than that grows to it at once.
PLUME_EXPORT void PlumeViewSetMinimumSize(PlumeViewRef view, int width, int height);

// Runs the view's loop on the calling (platform) thread until the user closes the window or the
// application asks to quit: input goes to the application, finished frames are shown, plug-in
// calls run. Returns 0 on a normal close. The loop sleeps while nothing happens.
PLUME_EXPORT int PlumeViewControllerRunLoop(PlumeViewControllerRef controller);

#endif

// How long the view controller took from the start of its creation to its first frame on
// screen, in milliseconds; negative before the first frame. For benchmarks.
PLUME_EXPORT double PlumeViewControllerFirstFrameMilliseconds(PlumeViewControllerRef controller);

// How many frames the view has shown so far. For benchmarks.
PLUME_EXPORT uint64_t PlumeViewControllerFramesShown(PlumeViewControllerRef controller);

// Blocks the calling thread (any but the platform thread, which shows the frame) until the first
// frame is on screen or `timeout_ms` passed; returns PlumeViewControllerFirstFrameMilliseconds.
// For tools that act once the window shows something (screenshots, benchmarks).
PLUME_EXPORT double PlumeViewControllerWaitForFirstFrame(PlumeViewControllerRef controller, int timeout_ms);

// Re-reads the fonts the engine renders with, and redraws.
PLUME_EXPORT void PlumeEngineReloadSystemFonts(PlumeEngineRef engine);

// The registrar for the plug-in called `plugin_name` (UTF-8); the same name gives the same
// registrar. Null, with a message on standard error, for an engine that does not exist.
PLUME_EXPORT PlumePluginRegistrarRef PlumeEngineGetPluginRegistrar(PlumeEngineRef engine, const char* plugin_name);

// Points the engine's own diagnostics at the process's current standard output and error, after
// the host has re-opened them.
PLUME_EXPORT void PlumeResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif
