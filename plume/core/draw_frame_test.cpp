// A frame whose drawing fails because the raster lost its device is drawn again on the raster's
// new target, so it still reaches the window; a malformed list and a raster that cannot draw at
// all still fail, after at most one more try.

#include "plume/core/draw_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "gfx/byte_codec.h"

namespace plume {
namespace {

enum class Outcome { Draws, LosesDevice, Malformed };

TEST(DrawFrameTest, DrawsAgainOnceAfterTheRasterFailed) {
  const struct {
    const char* what;
    std::vector<Outcome> outcomes;  // of each draw, in turn
    int draws;
    bool drawn;
  } cases[] = {
      {"drawn at once", {Outcome::Draws}, 1, true},
      {"the device lost under the first draw", {Outcome::LosesDevice, Outcome::Draws}, 2, true},
      {"no device to be had", {Outcome::LosesDevice, Outcome::LosesDevice, Outcome::Draws}, 2, false},
      {"a malformed list", {Outcome::Malformed, Outcome::Draws}, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int draws = 0;
    bool drawn = false;
    const auto draw = [&] {
      switch (c.outcomes.at(draws++)) {
        case Outcome::LosesDevice: throw std::runtime_error("Direct2D EndDraw failed: the target must be made again");
        case Outcome::Malformed: throw gfx::DecodeError("display list: unknown operation");
        case Outcome::Draws: drawn = true; return;
      }
    };
    if (c.drawn) {
      EXPECT_NO_THROW(drawFrame(draw));
    } else {
      EXPECT_ANY_THROW(drawFrame(draw));
    }
    EXPECT_EQ(draws, c.draws);
    EXPECT_EQ(drawn, c.drawn);
  }
}

}  // namespace
}  // namespace plume
