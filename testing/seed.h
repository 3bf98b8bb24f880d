#pragma once
// The seed of a randomised test: LIRRA_TEST_SEED when it is set (to replay a failure), else a
// fresh one. The seed is printed and recorded as the test's "seed" property (in its XML
// result), so that any failure can be replayed with the same draws.

#include <cstdint>

namespace lirra::testing {

// Call inside a test, once per test that draws.
std::uint64_t testSeed();

}  // namespace lirra::testing
