// The gallery as an application library for the engine: ./dev gallery runs it in a window.

#include "examples/gallery/gallery.h"
#include "sdk/app_services.h"

std::unique_ptr<ui::View> sdk::startApplication(AppServices& services) {
  return ui::runApp(services.host(), gallery::buildGallery());
}
