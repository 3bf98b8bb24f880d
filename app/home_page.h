#pragma once
// The root view and the home page.
//
// MyApp is the application view: title "lirra", Material blue, English (United States), the home
// page MyHomePage. When it goes away it closes the store's boxes without waiting, and hands that
// close to whoever ends the application, which waits for it (finishBeforeExit). MyHomePage
// holds one drill controller for as long as it lives, and shows the drill display while a drill
// runs and the list screen otherwise.

#include <functional>
#include <memory>
#include <string>

#include "app/my_home_page_state.h"
#include "async/future.h"
#include "store/tessel_impl.h"
#include "ui/component.h"
#include "ui/host.h"

namespace lirra {

// Makes the page's controller for the host the page runs on; called once per page.
using ControllerFactory = std::function<std::shared_ptr<MyHomePageState>(ui::Host& host)>;

struct MyHomePage {
  std::string title;
  ControllerFactory makeController;
  static std::unique_ptr<ui::StateBase> createState();
};

struct MyApp {
  tessel::TesselImpl* store = nullptr;
  ControllerFactory makeController;
  // Given the store's close when the view goes away; without it, the close runs detached.
  std::function<void(async::Future<void> closing)> finishBeforeExit;
  static std::unique_ptr<ui::StateBase> createState();
};

}  // namespace lirra
