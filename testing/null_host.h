#pragma once
// A toolkit host that shows nothing: for benchmarks and tests that run a widget tree for its
// own costs. It keeps the newest frame, takes every frame at once, measures with the shaper it
// is given, has an empty clipboard and ignores the title.

#include <optional>
#include <string>

#include "async/event_loop.h"
#include "ui/host.h"

namespace lirra::testing {

class NullHost : public ui::Host {
 public:
  NullHost(ui::TextShaper& shaper, ui::Size window, float scale = 1) : shaper_(shaper), metrics_{window, scale} {}

  async::EventLoop& loop() override { return loop_; }
  ui::WindowMetrics windowMetrics() const override { return metrics_; }
  void present(const ui::DisplayList& frame, const ui::Damage&) override { frame_ = frame; }
  async::EventLoop::Duration frameInterval() const override { return {}; }
  ui::TextShaper& textShaper() override { return shaper_; }
  async::Future<std::optional<std::string>> clipboardText() override {
    return async::Future<std::optional<std::string>>::ready(std::nullopt);
  }
  async::Future<void> setClipboardText(std::string) override { return async::Future<void>::ready(); }
  void setWindowTitle(std::string_view) override {}

  // The newest frame presented.
  const ui::DisplayList& frame() const { return frame_; }

 private:
  ui::TextShaper& shaper_;
  ui::WindowMetrics metrics_;
  async::EventLoop loop_;
  ui::DisplayList frame_;
};

}  // namespace lirra::testing
