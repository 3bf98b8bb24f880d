/*
 * Runs the engine inside the native window. After the base has created that window, OnCreate
 * builds the holder and goes on only if there is an engine and a view. HandleMessage then offers
 * messages to the controller before the base sees them, and OnDestroy takes the holder down when
 * the base handles WM_DESTROY.
 */
#include "host/windows/plume_window.h"

#include <cstdio>
#include <utility>

#include "audio_player/audio_player_plugin.h"

PlumeWindow::EngineViewHolder::EngineViewHolder(const lirra::host::EngineProject& project)
    : engine_(lirra::host::CreateEngine(project)) {}

void PlumeWindow::EngineViewHolder::CreateViewController(int width, int height) {
  // Set before the call because a failed creation takes the engine too; left false, the destructor
  // would free it a second time.
  engine_handed_over_ = true;
  view_controller_ = PlumeViewControllerCreate(width, height, engine_);
  if (view_controller_ == nullptr) {
    std::fputs("Failed to create view controller.\n", stderr);
    return;
  }
  view_ = PlumeViewControllerGetView(view_controller_);
}

PlumeWindow::EngineViewHolder::~EngineViewHolder() {
  if (view_controller_ != nullptr) PlumeViewControllerDestroy(view_controller_);
  view_controller_ = nullptr;
  view_ = nullptr;
  if (!engine_handed_over_ && engine_ != nullptr) PlumeEngineDestroy(engine_);
  engine_ = nullptr;
}

PlumeWindow::PlumeWindow(const lirra::host::EngineProject& project) : project(project) {}

// The base destructor also reaches OnDestroy, but by then the call resolves to the base's own
// empty version, so the engine has to go here.
PlumeWindow::~PlumeWindow() { view_controller.reset(); }

bool PlumeWindow::OnCreate() {
  if (!Win32Window::OnCreate()) return false;
  const RECT frame = ClientArea();
  view_controller = std::make_unique<EngineViewHolder>(project);
  view_controller->CreateViewController(frame.right - frame.left, frame.bottom - frame.top);
  if (view_controller->engine() == nullptr || view_controller->view() == nullptr) return false;
  RegisterNativePlugins(view_controller->engine());
  AttachContent(PlumeViewGetNativeWindow(view_controller->view()));
  return true;
}

void PlumeWindow::RegisterNativePlugins(PlumeEngineRef engine) {
  AudioPlayerPluginRegisterWithRegistrar(PlumeEngineGetPluginRegistrar(engine, AUDIO_PLAYER_PLUGIN_NAME));
}

LRESULT PlumeWindow::HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  // There is no holder before OnCreate or after teardown, and no controller if its creation
  // failed; such messages go straight to the base.
  if (view_controller != nullptr && view_controller->view_controller() != nullptr) {
    LRESULT result = 0;
    if (PlumeViewControllerHandleTopLevelWindowMessage(view_controller->view_controller(), hwnd, message, wparam,
                                                       lparam, &result)) {
      return result;
    }
    if (message == WM_FONTCHANGE) PlumeEngineReloadSystemFonts(view_controller->engine());
  }
  return Win32Window::HandleMessage(hwnd, message, wparam, lparam);
}

void PlumeWindow::OnDestroy() {
  if (view_controller != nullptr) {
    // Empties the member before the shutdown runs: messages sent meanwhile go to the base, and a
    // repeated OnDestroy finds nothing to free.
    std::unique_ptr<EngineViewHolder> holder = std::move(view_controller);
    holder.reset();
  }
  Win32Window::OnDestroy();
}
