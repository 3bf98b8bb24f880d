/*
 * Answers the Plume C functions and the audio player's registration without a real engine. Calls
 * append lines, in order, to one global FakeEngine, whose fields also choose what some functions
 * answer; the engine, controller, view and registrar handles are addresses of static objects. That
 * state has no lock and lasts until ResetFakeEngine().
 */
#include "host/windows/fake_engine.h"

#include <cstdio>
#include <string>

#include "audio_player/audio_player_plugin.h"
#include "host/windows/utils.h"
#include "plume/plume.h"

struct PlumeEngine {};
struct PlumeViewController {};
struct PlumeView {};
struct PlumePluginRegistrar {};

namespace {

FakeEngine state;
PlumeEngine the_engine;
PlumeViewController the_controller;
PlumeView the_view;
PlumePluginRegistrar the_registrar;

}  // namespace

FakeEngine& fake_engine() { return state; }

// Forgets the view's handle without destroying the window, so PlumeViewControllerDestroy has to
// come first when a view exists.
void ResetFakeEngine() { state = FakeEngine{}; }

// rfind from position 0 matches at the start of a call only; the calls found keep their order.
std::vector<std::string> FakeEngine::CallsStartingWith(const std::string& prefix) const {
  std::vector<std::string> found;
  for (const std::string& call : calls) {
    if (call.rfind(prefix, 0) == 0) found.push_back(call);
  }
  return found;
}

extern "C" {

PlumeEngineRef PlumeEngineCreate(const wchar_t* assets_path, const wchar_t* icu_data_path,
                                 const wchar_t* app_library_path, int32_t argc, const char* const* argv) {
  std::string call = "EngineCreate " + WideToUtf8(assets_path) + " " + WideToUtf8(icu_data_path) + " " +
                     WideToUtf8(app_library_path) + " [";
  // With the arguments a and b the line ends in [a|b], with none in [].
  for (int32_t i = 0; i < argc; ++i) call += (i > 0 ? "|" : "") + std::string(argv[i]);
  state.calls.push_back(call + "]");
  return &the_engine;
}

bool PlumeEngineDestroy(PlumeEngineRef engine) {
  state.calls.push_back("EngineDestroy");
  return engine != nullptr;
}

PlumeViewControllerRef PlumeViewControllerCreate(int width, int height, PlumeEngineRef) {
  state.calls.push_back("ViewControllerCreate " + std::to_string(width) + "x" + std::to_string(height));
  // The attempt is already recorded when it is refused, and no window is made.
  if (state.fail_view_controller) {
    std::fputs("the fake engine refuses the view controller\n", stderr);
    return nullptr;
  }
  // HWND_MESSAGE makes a message-only window: a real handle for the host to work with, and nothing
  // on screen.
  state.view = ::CreateWindowExW(0, L"STATIC", L"view", WS_CHILD | WS_VISIBLE, 0, 0, width, height, HWND_MESSAGE, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
  return &the_controller;
}

void PlumeViewControllerDestroy(PlumeViewControllerRef) {
  state.calls.push_back("ViewControllerDestroy");
  // Windows lets only the thread that created a window destroy it, so the calling thread is kept
  // for a check.
  state.destroyed_on_thread = ::GetCurrentThreadId();
  if (state.view != nullptr) ::DestroyWindow(state.view);
  state.view = nullptr;
}

PlumeViewRef PlumeViewControllerGetView(PlumeViewControllerRef) { return &the_view; }

PlumeNativeWindow PlumeViewGetNativeWindow(PlumeViewRef) { return state.view; }

bool PlumeViewControllerHandleTopLevelWindowMessage(PlumeViewControllerRef, HWND, UINT message, WPARAM, LPARAM,
                                                    LRESULT* result) {
  // An unclaimed message leaves *result untouched and adds no line.
  if (message != state.claimed_message) return false;
  state.calls.push_back("HandleTopLevel " + std::to_string(message));
  *result = state.claimed_result;
  return true;
}

// 96 DPI is a scale of 100%, so a length of 800 stays 800.
UINT PlumeMonitorDpi(HMONITOR) { return 96; }

void PlumeEngineReloadSystemFonts(PlumeEngineRef) { state.calls.push_back("ReloadSystemFonts"); }

PlumePluginRegistrarRef PlumeEngineGetPluginRegistrar(PlumeEngineRef, const char* plugin_name) {
  state.calls.push_back("GetPluginRegistrar " + std::string(plugin_name));
  return &the_registrar;
}

void PlumeResyncOutputStreams(void) {}

void AudioPlayerPluginRegisterWithRegistrar(PlumePluginRegistrarRef registrar) {
  state.calls.push_back(registrar == &the_registrar ? "RegisterAudioPlayer" : "RegisterAudioPlayer elsewhere");
}

}  // extern "C"
