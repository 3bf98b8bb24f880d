#pragma once
// The boundary between the engine and an application library (data/app.so): plain C data only,
// so that neither side depends on the other's C++ types, allocator or platform.
//
// The application library exports one function, PLUME_APP_ENTRY_SYMBOL, of type PlumeAppEntry.
// The engine calls it on the UI thread it started, once. The entry
//   1. calls host->attach with its own table (PlumeAppApi), after which the engine may deliver
//      input and events to it,
//   2. runs the application on that thread until the engine calls request_shutdown,
//   3. then disposes the application, finishes the work already queued (what must reach the
//      disk however long it takes, the rest within a bound), detaches (host->attach with null)
//      and returns.
// The engine never frees what the application allocated, and the reverse.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define PLUME_APP_ABI_VERSION 2u
#define PLUME_APP_ENTRY_SYMBOL "PlumeAppMain"

// --- input --------------------------------------------------------------------------------------

typedef enum PlumeInputKind {
  PLUME_INPUT_POINTER_DOWN = 1,
  PLUME_INPUT_POINTER_MOVE = 2,
  PLUME_INPUT_POINTER_UP = 3,
  PLUME_INPUT_POINTER_CANCEL = 4,
  PLUME_INPUT_WHEEL = 5,
  PLUME_INPUT_KEY_DOWN = 6,
  PLUME_INPUT_KEY_UP = 7,
  PLUME_INPUT_TEXT = 8,
  PLUME_INPUT_FOCUS = 9,
  PLUME_INPUT_RESIZE = 10,
  PLUME_INPUT_CLOSE = 11,
  PLUME_INPUT_POINTER_LEAVE = 12,
} PlumeInputKind;

typedef enum PlumeModifier {
  PLUME_MOD_SHIFT = 1u << 0,
  PLUME_MOD_CTRL = 1u << 1,
  PLUME_MOD_ALT = 1u << 2,
  PLUME_MOD_META = 1u << 3,
} PlumeModifier;

// Keys that are not text. Character keys carry their Unicode code point (lower case letters,
// digits, punctuation as on the unshifted key) in `key`.
typedef enum PlumeKey {
  PLUME_KEY_UNKNOWN = 0,
  PLUME_KEY_BACKSPACE = 0x110001,
  PLUME_KEY_DELETE,
  PLUME_KEY_ENTER,
  PLUME_KEY_TAB,
  PLUME_KEY_ESCAPE,
  PLUME_KEY_LEFT,
  PLUME_KEY_RIGHT,
  PLUME_KEY_UP,
  PLUME_KEY_DOWN,
  PLUME_KEY_HOME,
  PLUME_KEY_END,
  PLUME_KEY_PAGE_UP,
  PLUME_KEY_PAGE_DOWN,
  PLUME_KEY_MENU,
} PlumeKey;

typedef enum PlumeMouseButton {
  PLUME_BUTTON_PRIMARY = 1,
  PLUME_BUTTON_MIDDLE = 2,
  PLUME_BUTTON_SECONDARY = 3,
} PlumeMouseButton;

// One input event. Positions and sizes are in logical pixels (device pixels divided by `scale`).
typedef struct PlumeInputEvent {
  uint32_t kind;       // PlumeInputKind
  uint32_t modifiers;  // PlumeModifier bits
  int32_t pointer;     // pointer id: 0 for the mouse, touch ids otherwise
  int32_t button;      // PlumeMouseButton for pointer down and up
  double x, y;         // pointer position
  double dx, dy;       // wheel: logical pixels to scroll; positive y scrolls towards the end of
                       // the content (a wheel turned towards the user)
  uint32_t key;        // PlumeKey or a code point
  int32_t repeat;      // key down: 1 when the key is held and repeating
  int32_t focused;     // focus: 1 gained, 0 lost
  double width, height, scale;  // resize: logical size and device pixels per logical pixel
  char text[32];       // text: zero-terminated UTF-8 typed by the user
  uint64_t time_us;    // monotonic time of the event, microseconds
} PlumeInputEvent;

// --- method calls -------------------------------------------------------------------------------

typedef enum PlumeStatus {
  PLUME_STATUS_OK = 0,
  PLUME_STATUS_ERROR = 2,  // the bytes hold a UTF-8 message
} PlumeStatus;

// The platform's own services travel the way plug-in calls do: as method calls on a channel the
// engine serves itself, PLUME_PLATFORM_CHANNEL. Like a plug-in's, its handler runs on the
// platform thread; file work goes on to a worker thread and is answered from there. Arguments
// and replies by method (text is UTF-8, without a terminator):
#define PLUME_PLATFORM_CHANNEL "plume/platform"
// args: a path in the asset bundle ("assets/pub/1.txt"); reply: the asset's bytes. Paths that
// would leave the bundle fail.
#define PLUME_METHOD_LOAD_ASSET "loadAsset"
// args: none; reply: the clipboard's text, empty when it holds none.
#define PLUME_METHOD_GET_CLIPBOARD "getClipboard"
// args: the text; reply: empty.
#define PLUME_METHOD_SET_CLIPBOARD "setClipboard"
// args: none; reply: the absolute path of the user's documents folder, which exists by then.
#define PLUME_METHOD_DOCUMENTS_DIRECTORY "documentsDirectory"
// args: one byte, 1 keeps the screen on and 0 lets it blank; reply: empty.
#define PLUME_METHOD_SET_WAKE_LOCK "setWakeLock"
// args: one byte of PlumeOrientation bits; reply: empty. Recorded: desktop windows do not rotate.
#define PLUME_METHOD_SET_ORIENTATIONS "setPreferredOrientations"
// args: none; reply: one byte, 1 when the window of another running instance of this program was
// found and asked to the front (a top-level window of the class this program's window has), 0
// when there is none or the platform leaves that to its window manager.
#define PLUME_METHOD_SHOW_OTHER_INSTANCE "showOtherInstance"

typedef enum PlumeOrientation {
  PLUME_ORIENTATION_PORTRAIT_UP = 1u << 0,
  PLUME_ORIENTATION_PORTRAIT_DOWN = 1u << 1,
  PLUME_ORIENTATION_LANDSCAPE_LEFT = 1u << 2,
  PLUME_ORIENTATION_LANDSCAPE_RIGHT = 1u << 3,
} PlumeOrientation;

// Called once when a method call finishes, from any thread; `data` is valid during the call
// only.
typedef struct PlumeCompletion {
  void (*complete)(void* context, uint32_t status, const uint8_t* data, size_t size);
  void* context;
} PlumeCompletion;

// --- the two tables -----------------------------------------------------------------------------

typedef struct PlumeAppApi PlumeAppApi;

// What the engine offers the application. Unless noted, call on the UI thread.
typedef struct PlumeHostApi {
  uint32_t abi_version;  // PLUME_APP_ABI_VERSION
  void* host;            // first argument of every function below

  // Registers the application's table, which must stay valid until it is detached by a call with
  // null; the engine calls into it only in between.
  void (*attach)(void* host, const PlumeAppApi* app);

  // Rasterises a finished frame's display list (bytes of gfx/display_list.h) at the current scale
  // and hands the pixels to the window. Returns at once after rasterising.
  void (*present)(void* host, const uint8_t* display_list, size_t size);

  // Text shaping with the engine's fonts, synchronous: a request in, a response out, both in the
  // encoding of gfx/shaping_messages.h. `respond` is called once, during the call.
  void (*shape)(void* host, const uint8_t* request, size_t size, PlumeCompletion respond);

  // A method call to a native plug-in's channel or to PLUME_PLATFORM_CHANNEL; `done` gets the
  // reply, from any thread. Calls run in the order they were made.
  void (*invoke_method)(void* host, const char* channel, const char* method, const uint8_t* args, size_t size,
                        PlumeCompletion done);

  // The window's logical size and scale as last reported.
  void (*window_metrics)(void* host, double* width, double* height, double* scale);

  // Asks the engine to close the window, as if the user had.
  void (*request_close)(void* host);

  // Sets the window's title (UTF-8).
  void (*set_title)(void* host, const char* title);
} PlumeHostApi;

// What the application offers the engine. Every function may be called from any thread; the
// application copies what it needs and handles it on its UI thread.
struct PlumeAppApi {
  void* app;
  void (*post_input)(void* app, const PlumeInputEvent* event);
  void (*post_event)(void* app, const char* channel, const uint8_t* data, size_t size);
  // The font set changed: measure and draw again.
  void (*fonts_changed)(void* app);
  // The window is closing: dispose the application, drain, and return from the entry.
  void (*request_shutdown)(void* app);
};

// The entry point. `argv` holds `argc` UTF-8 strings (null when `argc` is 0). Returns 0 when the
// application ran and shut down normally.
typedef int32_t (*PlumeAppEntry)(const PlumeHostApi* host, int32_t argc, const char* const* argv);

#ifdef __cplusplus
}
#endif
