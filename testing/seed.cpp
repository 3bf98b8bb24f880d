/*
 * Picks the test's seed from the environment or the system's random source, then records and
 * prints it.
 */
#include "testing/seed.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace lirra::testing {

std::uint64_t testSeed() {
  std::uint64_t seed = 0;
  // A variable that is set but empty counts as unset.
  if (const char* given = std::getenv("LIRRA_TEST_SEED"); given != nullptr && *given != '\0') {
    seed = std::strtoull(given, nullptr, 10);
  } else {
    std::random_device device;
    // Each draw gives 32 bits, so two fill the seed.
    seed = (static_cast<std::uint64_t>(device()) << 32) | device();
  }
  ::testing::Test::RecordProperty("seed", std::to_string(seed));
  std::printf("seed %llu (LIRRA_TEST_SEED=%llu replays it)\n", static_cast<unsigned long long>(seed),
              static_cast<unsigned long long>(seed));
  // Flushed now, so the seed is shown even if the test crashes.
  std::fflush(stdout);
  return seed;
}

}  // namespace lirra::testing
