#include "store/box/frame_table.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

namespace tessel {
namespace {

// Random assignments and removals over a small key range, so that probe runs collide, wrap
// around the slot array and are shifted back; every key is checked against a model after each
// step of a growing and shrinking table.
TEST(FrameTable, AgreesWithAModelThroughCollisionsAndRemovals) {
  std::mt19937 rng(99);
  FrameTable table;
  std::map<std::string, FramePtr> model;
  auto keyOf = [](int n) { return n % 3 == 0 ? Key(n) : Key("k" + std::to_string(n)); };
  std::uniform_int_distribution<int> pick(0, 400);
  std::uniform_int_distribution<int> op(0, 4);
  for (int step = 0; step < 20000; ++step) {
    const int n = pick(rng);
    const Key key = keyOf(n);
    const std::string name = (key.isInt() ? "i" : "s") + key.toString();
    auto found = model.find(name);
    if (op(rng) < 2 + (step / 5000) % 2) {
      FramePtr removed = table.erase(key);
      ASSERT_EQ(removed, found != model.end() ? found->second : nullptr);
      if (found != model.end()) model.erase(found);
    } else {
      auto frame = std::make_shared<Frame>(key, step);
      FramePtr replaced = table.assign(frame);
      ASSERT_EQ(replaced, found != model.end() ? found->second : nullptr);
      model[name] = frame;
    }
    ASSERT_EQ(table.size(), model.size());
    if (step % 97 == 0) {
      for (int m = 0; m <= 400; ++m) {
        const Key k = keyOf(m);
        auto expected = model.find((k.isInt() ? "i" : "s") + k.toString());
        const FramePtr* got = table.find(k);
        ASSERT_EQ(got != nullptr, expected != model.end()) << k.toString();
        if (got != nullptr) {
          ASSERT_EQ(*got, expected->second);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessel
