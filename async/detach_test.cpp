/*
 * Checks where the failure of a detached operation ends up: with the installed handler, or on
 * standard error by default. A promise serves as a gate that decides when the coroutine fails.
 */
#include "async/detach.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace async {
namespace {

// The coroutine's frame owns held, so a weak pointer to it expires only when the frame is
// destroyed.
Future<void> failLater(Future<void> gate, std::shared_ptr<int> held) {
  co_await gate;
  ++*held;
  throw std::runtime_error("lost write");
}

class DetachTest : public ::testing::Test {
 protected:
  // The handler is process-wide and the tests' lambdas refer to their locals, so it must not
  // outlive a test.
  void TearDown() override { setDetachedFailureHandler({}); }
};

TEST_F(DetachTest, FailureGoesToTheInstalledHandlerOnTheLoop) {
  EventLoop loop;
  std::string seen;
  setDetachedFailureHandler([&](std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& ex) {
      seen = ex.what();
    }
  });
  Promise<void> gate;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  detach(failLater(gate.future(), std::move(held)));
  gate.setValue();
  // Opening the gate only queues the resumption; the coroutine fails once the loop runs.
  EXPECT_EQ(seen, "");
  loop.runUntilIdle();
  EXPECT_EQ(seen, "lost write");
  EXPECT_TRUE(watch.expired()) << "the detached coroutine leaked";
}

TEST_F(DetachTest, ByDefaultAFailureIsWrittenToStandardErrorWithoutCrashingOrLeaking) {
  std::ostringstream written;
  std::streambuf* standardError = std::cerr.rdbuf(written.rdbuf());
  EventLoop loop;
  Promise<void> gate;
  auto held = std::make_shared<int>(0);
  std::weak_ptr<int> watch = held;
  detach(failLater(gate.future(), std::move(held)));
  gate.setValue();
  loop.runUntilIdle();
  // Already failed, so it is reported within the call, while std::cerr is still redirected.
  detach(Future<int>::failed(std::make_exception_ptr(42)));
  // Put back before the local buffer goes away.
  std::cerr.rdbuf(standardError);
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(written.str(),
            "detached operation failed: lost write\n"
            "detached operation failed with an exception that is not a std::exception\n");
}

TEST_F(DetachTest, AnAlreadyFailedFutureIsReportedAtOnce) {
  int reports = 0;
  setDetachedFailureHandler([&](std::exception_ptr) { ++reports; });
  // No loop exists in this test: a completed future is handled without one, and the successful one
  // adds no report.
  detach(Future<int>::failed(std::make_exception_ptr(std::runtime_error("x"))));
  detach(Future<int>::ready(1));
  EXPECT_EQ(reports, 1);
}

}  // namespace
}  // namespace async
