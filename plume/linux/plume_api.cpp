// The embedder API's functions of the Linux backend; the rest are shared
// (plume/core/embedder_api.cpp).

#include "plume/plume.h"

#include <cmath>

#include "plume/linux/view_controller.h"

extern "C" {

// The view is a member of the controller, so the pointer is valid only while the controller lives.
PlumeViewRef PlumeViewControllerGetView(PlumeViewControllerRef controller) {
  return controller != nullptr ? &controller->view : nullptr;
}

PlumeNativeWindow PlumeViewGetNativeWindow(PlumeViewRef view) { return view != nullptr ? view->window : nullptr; }

void PlumeViewSetTitle(PlumeViewRef view, const char* title) {
  if (view != nullptr && view->window != nullptr) SDL_SetWindowTitle(view->window, title != nullptr ? title : "");
}

void PlumeViewSetMinimumSize(PlumeViewRef view, int width, int height) {
  if (view == nullptr || view->window == nullptr || width < 0 || height < 0) return;
  // Rounding up keeps the minimum from falling short of the request: 101 logical pixels at scale
  // 1.25 are 126.25 and become 127.
  const auto device = [scale = view->scale](int logical) { return static_cast<int>(std::ceil(logical * scale)); };
  SDL_SetWindowMinimumSize(view->window, device(width), device(height));
}

// Blocks until the loop ends; a null controller gives 1, as a failed wait for events does.
int PlumeViewControllerRunLoop(PlumeViewControllerRef controller) {
  return controller != nullptr ? controller->runLoop() : 1;
}

}  // extern "C"
