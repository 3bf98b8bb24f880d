#pragma once
// PlumeWindow: the host's main window. Once its native window exists it starts the UI engine
// on its project, makes the engine's view controller at the size of the client area, registers
// the native plug-ins and puts the engine's view in as the child content. Every message goes
// to the engine first; a font change reloads the engine's fonts; WM_DESTROY shuts the engine
// down.

#include <memory>

#include "host/common/engine_project.h"
#include "host/windows/win32_window.h"
#include "plume/plume.h"

class PlumeWindow : public Win32Window {
 public:
  // Keeps its own copy of `project`.
  explicit PlumeWindow(const lirra::host::EngineProject& project);
  ~PlumeWindow() override;

 protected:
  LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept override;
  bool OnCreate() override;
  void OnDestroy() override;

 private:
  // The engine, its view controller and that controller's view. The engine is handed to the
  // view controller, which owns it from then on, whatever the creation returns.
  class EngineViewHolder {
   public:
    explicit EngineViewHolder(const lirra::host::EngineProject& project);
    // Destroys the view controller (and with it the engine it took over), then forgets the
    // view, then the engine; an engine never handed over would be destroyed here.
    ~EngineViewHolder();

    EngineViewHolder(const EngineViewHolder&) = delete;
    EngineViewHolder& operator=(const EngineViewHolder&) = delete;

    void CreateViewController(int width, int height);

    PlumeEngineRef engine() const { return engine_; }
    PlumeViewControllerRef view_controller() const { return view_controller_; }
    PlumeViewRef view() const { return view_; }

   private:
    PlumeEngineRef engine_ = nullptr;
    bool engine_handed_over_ = false;
    PlumeViewControllerRef view_controller_ = nullptr;
    PlumeViewRef view_ = nullptr;
  };

  static void RegisterNativePlugins(PlumeEngineRef engine);

  lirra::host::EngineProject project;
  std::unique_ptr<EngineViewHolder> view_controller;
};
