/*
 * Connects the drill controller to the widget tree: its rebuild requests become `setState`, and
 * the build then picks the screen from `remainingRounds`. The page shares the controller with the
 * screen it shows, but starts and disposes it itself. The application view passes the controller
 * factory down to the page and closes the store when it goes.
 */
#include "app/home_page.h"

#include "app/drill_display.h"
#include "app/exchange_dialog.h"
#include "app/list_screen.h"
#include "async/detach.h"
#include "ui/app.h"
#include "ui/runtime.h"

namespace lirra {
namespace {

class HomePageView final : public ui::State<MyHomePage> {
 public:
  void initState() override {
    controller_ = widget().makeController(context().runtime().host());
    // Both callbacks are set before the controller starts, so that a rebuild it asks for while
    // starting is not lost.
    controller_->setRebuildRequest([this] { setState(); });
    controller_->setSyncDialogOpener([this] { return showSyncDialog(context(), *controller_); });
    controller_->initState();
  }

  void dispose() override { controller_->dispose(); }

  ui::Widget build(ui::BuildContext&) override {
    if (controller_->remainingRounds > 0) return DrillDisplay{.controller = controller_};
    return ListScreen{.controller = controller_, .title = widget().title};
  }

 private:
  std::shared_ptr<MyHomePageState> controller_;
};

class MyAppView final : public ui::State<MyApp> {
 public:
  void dispose() override {
    if (widget().store == nullptr) return;
    const async::Future<void> closing = widget().store->close();
    // The close is already under way here; the choice is who takes its future, since `dispose`
    // does not wait for it.
    if (widget().finishBeforeExit) {
      widget().finishBeforeExit(closing);
    } else {
      async::detach(closing);
    }
  }

  ui::Widget build(ui::BuildContext&) override {
    return ui::MaterialApp{.title = "lirra",
                           .theme = {.primary = ui::colors::blue},
                           .supportedLocales = {ui::Locale{.language = "en", .country = "US"}},
                           .home = MyHomePage{.title = "lirra", .makeController = widget().makeController}};
  }
};

}  // namespace

std::unique_ptr<ui::StateBase> MyHomePage::createState() { return std::make_unique<HomePageView>(); }
std::unique_ptr<ui::StateBase> MyApp::createState() { return std::make_unique<MyAppView>(); }

}  // namespace lirra
