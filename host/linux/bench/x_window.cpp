/*
 * Finds a process's window on the X display and clicks in it through a separate xdotool process,
 * turning failures into exceptions.
 */
#include "host/linux/bench/x_window.h"

#include <chrono>
#include <stdexcept>
#include <string>

#include "testing/child_process.h"

namespace lirra::bench {

std::unique_ptr<XDisplay> openDisplay() {
  std::string whyNot;
  auto display = XDisplay::current(whyNot);
  if (!display) throw std::runtime_error("no X display: " + whyNot);
  return display;
}

std::optional<Window> findWindow(XDisplay& display, long pid) {
  const Window window = display.windowOf(static_cast<pid_t>(pid));
  // Window id 0 means no window in X.
  if (window == 0) return std::nullopt;
  return window;
}

void click(Window window, int x, int y) {
  testing::ChildProcess xdotool(
      "xdotool", {"mousemove", "--window", std::to_string(window), std::to_string(x), std::to_string(y), "click", "1"});
  const auto code = xdotool.wait(std::chrono::seconds(30));
  // 127 is the usual exit code for a command not found; the general test below would catch it too,
  // but without the hint.
  if (code == 127) throw std::runtime_error("cannot run xdotool (./dev setup installs it)");
  if (code != 0) throw std::runtime_error("xdotool could not click");
}

}  // namespace lirra::bench
