// The engine benchmark's application: the drill display's situation, one large colour-sweep text
// on black. The sweep of "Lirra" lasts five seconds, after which nothing changes; the window
// closes itself after the number of seconds given as its first argument.

#include <chrono>
#include <memory>
#include <string>

#include "async/delay.h"
#include "async/detach.h"
#include "sdk/app_services.h"
#include "ui/app.h"
#include "ui/basic.h"
#include "ui/sweep_text.h"

namespace {

async::Future<void> closeAfter(sdk::AppServices& services, std::chrono::seconds seconds) {
  co_await async::delay(seconds);
  services.closeWindow();
}

}  // namespace

std::unique_ptr<ui::View> sdk::startApplication(AppServices& services) {
  const int seconds = services.arguments().empty() ? 12 : std::stoi(services.arguments()[0]);
  async::detach(closeAfter(services, std::chrono::seconds(seconds)));
  services.host().setWindowTitle("Lirra engine benchmark");
  return ui::runApp(
      services.host(),
      ui::MaterialApp{
          .title = "Lirra engine benchmark",
          .home = ui::Container{
              .color = ui::colors::black,
              .alignment = ui::Alignment::center(),
              .child = ui::ColorSweepText{
                  .text = "Lirra",
                  .style = {.size = 80, .weight = 700, .color = ui::colors::white},
                  .colors = {ui::colors::white, ui::colors::white, ui::Color{0xFF4CAF50}, ui::Color{0xFF2196F3},
                             ui::Color{0xFFF44336}, ui::colors::black}}}});
}
