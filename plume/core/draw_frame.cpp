#include "plume/core/draw_frame.h"

#include <exception>
#include <string>

#include "gfx/byte_codec.h"
#include "plume/core/diagnostics.h"

namespace plume {

void drawFrame(const std::function<void()>& draw) {
  try {
    draw();
    return;
  } catch (const gfx::DecodeError&) {
    // The same bytes would fail the same way.
    throw;
  } catch (const std::exception& error) {
    diagnostic(std::string("plume: drawing the frame again: ") + error.what());
  }
  draw();
}

}  // namespace plume
