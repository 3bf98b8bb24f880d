#pragma once
// A store on an in-memory disk with an event loop to drive it, for tests.

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <string>

#include "async/event_loop.h"
#include "async/future.h"
#include "store/tessel_impl.h"
#include "store/testing/memory_backend.h"

namespace tessel::testing {

class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture()
      : disk(std::make_shared<MemoryDisk>()),
        store([disk = disk] { return std::make_shared<MemoryBackendManager>(disk); }) {
    store.init("/boxes");
  }

  // Runs the loop until nothing is left to do, then gives the outcome.
  template <class T>
  decltype(auto) settle(const async::Future<T>& future) {
    loop.runUntilIdle();
    EXPECT_TRUE(future.isReady());
    return future.get();
  }

  // The message of the failure the future completed with; empty when it succeeded.
  template <class T>
  std::string failureOf(const async::Future<T>& future) {
    loop.runUntilIdle();
    EXPECT_TRUE(future.isReady());
    try {
      future.get();
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }

  std::shared_ptr<BoxImpl> open(const std::string& name) {
    return std::dynamic_pointer_cast<BoxImpl>(settle(store.openBox(name)));
  }

  async::EventLoop loop;
  std::shared_ptr<MemoryDisk> disk;
  TesselImpl store;
};

}  // namespace tessel::testing
