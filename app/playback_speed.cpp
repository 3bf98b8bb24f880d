#include "app/playback_speed.h"

#include <cmath>

#include "app/my_home_page_state.h"
#include "async/detach.h"

namespace lirra {

std::string speedLabel(int tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "\u00D7";
}

int storedSpeed(const tessel::Value& stored) {
  if (stored.kind() != tessel::Value::Kind::Double) return kNormalSpeed;
  const double tenths = stored.asDouble() * 10;
  const double step = std::round(tenths);
  // A step read back from its double is a hair off it; a value between the steps is no step.
  if (!(std::abs(tenths - step) < 1e-6) || step < kSlowestSpeed || step > kFastestSpeed) return kNormalSpeed;
  return static_cast<int>(step);
}

void MyHomePageState::setSpeed(int tenths) {
  if (tenths < kSlowestSpeed || tenths > kFastestSpeed || tenths == speedTenths) return;
  speedTenths = tenths;
  async::detach(player->setSpeed(tenths / 10.0));
  rebuild();
  // The screens show the new speed whether or not it reaches the file.
  async::detach(store_.box("optionBox")->put(kSpeedKey, tenths / 10.0));
}

void MyHomePageState::slower() { setSpeed(speedTenths - 1); }

void MyHomePageState::faster() { setSpeed(speedTenths + 1); }

void MyHomePageState::normalSpeed() { setSpeed(kNormalSpeed); }

void MyHomePageState::restoreSpeed() {
  speedTenths = storedSpeed(store_.box("optionBox")->get(kSpeedKey));
  if (speedTenths == kNormalSpeed) return;
  async::detach(player->setSpeed(speedTenths / 10.0));
  rebuild();
}

}  // namespace lirra
