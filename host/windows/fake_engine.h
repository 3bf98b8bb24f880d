#pragma once
// A stand-in for the engine and the audio plug-in, linked into the host's window tests in their
// place, for what the real engine cannot show: which calls the host makes and in what order, a
// message the engine claims, a view controller that cannot be made. Single-threaded, like the
// host.

#include <windows.h>

#include <string>
#include <vector>

struct FakeEngine {
  // Every call the host made, in order: "EngineCreate data\plume_assets data\icudtl.dat
  // data\app.so [a|b]", "ViewControllerCreate 400x300", "GetPluginRegistrar AudioPlayerPlugin",
  // "RegisterAudioPlayer", "HandleTopLevel 0x2e0", "ReloadSystemFonts", "ViewControllerDestroy",
  // "EngineDestroy".
  std::vector<std::string> calls;
  // The top-level message the engine claims (0: none), and what it answers for it.
  UINT claimed_message = 0;
  LRESULT claimed_result = 0;
  bool fail_view_controller = false;
  // The view's window while a view controller exists.
  HWND view = nullptr;
  // The thread that destroyed the view controller.
  DWORD destroyed_on_thread = 0;

  // The calls whose text starts with `prefix`.
  std::vector<std::string> CallsStartingWith(const std::string& prefix) const;
};

// The fake's state, reset to a fresh one by ResetFakeEngine.
FakeEngine& fake_engine();
void ResetFakeEngine();
