/*
 * Wraps a failure message, unchanged, in a padded grey bar with white text, and keeps no state.
 */
#include "app/sound_failure_line.h"

namespace lirra {
namespace {

constexpr ui::Color kSnackGrey{0xFF323232};

}  // namespace

// An empty message still yields a bar, so the caller decides whether to show one.
ui::Widget soundFailureLine(const std::string& failure) {
  return ui::Container{.padding = {.left = 16, .top = 14, .right = 16, .bottom = 14},
                       .color = kSnackGrey,
                       .child = ui::Text{.text = failure, .style = {.color = ui::colors::white}}};
}

}  // namespace lirra
