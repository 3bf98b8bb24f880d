// The embedder API's functions of the Windows backend; the rest are shared
// (plume/core/embedder_api.cpp).

#include "plume/plume.h"

#include "plume/windows/dpi.h"
#include "plume/windows/view_controller.h"

extern "C" {

// Gives the address of the controller's own view, so the caller must not free it.
PlumeViewRef PlumeViewControllerGetView(PlumeViewControllerRef controller) {
  return controller != nullptr ? &controller->view : nullptr;
}

// Passes null on, so chaining it after PlumeViewControllerGetView(nullptr) gives null as well.
PlumeNativeWindow PlumeViewGetNativeWindow(PlumeViewRef view) { return view != nullptr ? view->window : nullptr; }

bool PlumeViewControllerHandleTopLevelWindowMessage(PlumeViewControllerRef controller, HWND hwnd, UINT message,
                                                    WPARAM wparam, LPARAM lparam, LRESULT* result) {
  if (controller == nullptr) return false;
  // Kept apart from *result, so an unhandled message leaves the caller's value alone and result
  // may be null.
  LRESULT handled = 0;
  if (!controller->handleTopLevelMessage(hwnd, message, wparam, lparam, &handled)) return false;
  if (result != nullptr) *result = handled;
  return true;
}

UINT PlumeMonitorDpi(HMONITOR monitor) { return plume::windows::monitorDpi(monitor); }

}  // extern "C"
