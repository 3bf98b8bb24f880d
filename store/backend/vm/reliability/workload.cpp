/*
 * Drives a box through a seeded random mix of batches and compactions while keeping a model of the
 * frames its file holds. Each step draws from one generator, so what is drawn later depends on
 * everything drawn before. Written batches extend the model and a compaction replaces it with the
 * keystore's frames. Replaying a prefix of the model then gives the contents expected from a file
 * cut at that frame.
 */
#include "store/backend/vm/reliability/workload.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace tessel::reliability {
namespace {

int below(std::mt19937& random, int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); }

// Yields at most 32 distinct keys, 8 strings and 24 integers, so puts soon overwrite one another
// and leave dead frames to compact.
Key randomKey(std::mt19937& random) {
  if (below(random, 3) == 0) return Key("key-" + std::to_string(below(random, 8)));
  return Key(below(random, 24));
}

}  // namespace

Value randomValue(std::mt19937& random) {
  switch (below(random, 10)) {
    case 0:
      return Value();
    case 1:
      return Value(static_cast<long long>(below(random, 2000000)) - 1000000);
    case 2:
      return Value(std::uniform_real_distribution<double>(-1e6, 1e6)(random));
    case 3:
      return Value(std::string(static_cast<std::size_t>(below(random, 40)), static_cast<char>('a' + below(random, 26))));
    case 4:
      return Value("gr\xC3\xBC\xC3\x9F " + std::to_string(below(random, 100)) + " \xE4\xBD\xA0\xE5\xA5\xBD");
    case 5: {
      Bytes bytes(static_cast<std::size_t>(below(random, 30)));
      for (auto& b : bytes) b = static_cast<std::uint8_t>(below(random, 256));
      return Value::bytes(std::move(bytes));
    }
    case 6:
      return Value::intList({below(random, 100), -below(random, 100), 7});
    case 7:
      return Value::stringList({"a", std::string(static_cast<std::size_t>(below(random, 10)), 'z')});
    case 8:
      return Value::list({Value(below(random, 9)), Value("x"), Value(true), Value::doubleList({0.5, -2.25})});
    default: {
      ValueMap map;
      map.set(Value("n"), Value(below(random, 1000)));
      map.set(Value(3), Value::list({Value(), Value(false)}));
      return Value::map(std::move(map));
    }
  }
}

std::vector<FramePtr> randomBatch(std::mt19937& random, const Keystore& keystore) {
  std::vector<FramePtr> batch;
  const int size = 1 + below(random, 4);
  const std::vector<FramePtr> current = keystore.frames();
  for (int i = 0; i < size; ++i) {
    // The emptiness check comes first because below needs n of at least 1. Deletions draw on the
    // keys held before this batch, so one batch may delete a key twice, or put it and then delete
    // it.
    if (!current.empty() && below(random, 10) < 3) {
      batch.push_back(std::make_shared<Frame>(Frame::makeDeleted(current[static_cast<std::size_t>(below(random, static_cast<int>(current.size())))]->key)));
    } else {
      batch.push_back(std::make_shared<Frame>(randomKey(random), randomValue(random)));
    }
  }
  return batch;
}

void Workload::run(BoxDriver& box, int steps) {
  for (int step = 0; step < steps; ++step) {
    if (below(random_, 8) == 0) {
      ASSERT_EQ(failureOf(box.compact()), "");
      inFile_ = box.keystore().frames();
      // Compaction packs the kept frames from offset 0 and updates their offsets, so ascending
      // offset is file order.
      std::sort(inFile_.begin(), inFile_.end(), [](const FramePtr& a, const FramePtr& b) { return a->offset < b->offset; });
      continue;
    }
    std::vector<FramePtr> batch = randomBatch(random_, box.keystore());
    ASSERT_EQ(failureOf(box.write(batch)), "");
    // A batch that changes nothing in memory never reaches the file.
    if (batch.front()->length) inFile_.insert(inFile_.end(), batch.begin(), batch.end());
  }
}

// Requires frameCount to be at most the size of inFile_, which is not checked; 0 gives empty
// contents.
Contents Workload::contentsAfter(std::size_t frameCount) const {
  Contents contents;
  for (std::size_t i = 0; i < frameCount; ++i) applyFrame(contents, *inFile_[i]);
  return contents;
}

}  // namespace tessel::reliability
