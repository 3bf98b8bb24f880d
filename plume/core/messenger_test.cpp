/*
 * Drives a messenger with a loop that the test thread runs by hand, so the test thread plays the
 * platform thread. Calls are made from it or from a helper thread and stay queued until
 * `runReady`. `echoHandler` notes the thread it ran on and replies, and `Replies` gathers the
 * completions under a lock for the test to wait on and compare.
 */
#include "plume/core/messenger.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plume {
namespace {

// Collects completions, which may arrive on any thread.
struct Replies {
  struct Reply {
    std::uint32_t status;
    std::string data;
  };
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Reply> list;

  PlumeCompletion completion() {
    // A lambda without captures converts to the C function pointer, so the object travels as the
    // context and must outlive every completion still pending.
    return PlumeCompletion{[](void* self, std::uint32_t status, const std::uint8_t* data, std::size_t size) {
                             auto& r = *static_cast<Replies*>(self);
                             std::lock_guard lock(r.mutex);
                             // Copied because the bytes belong to the replier and may be gone once
                             // this returns.
                             r.list.push_back({status, std::string(reinterpret_cast<const char*>(data), size)});
                             // Notifying under the lock keeps `waitFor` from returning, and the
                             // test from destroying this object, before the notify is done.
                             r.arrived.notify_all();
                           },
                           this};
  }
  bool waitFor(std::size_t count) {
    std::unique_lock lock(mutex);
    // The predicate covers replies that came before the wait; after ten seconds without enough of
    // them the result is false, so a lost reply fails the test instead of hanging it.
    return arrived.wait_for(lock, std::chrono::seconds(10), [&] { return list.size() >= count; });
  }
};

std::vector<std::uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

// Echoes "<method>:<args>" at once, except "later", which replies from another thread.
void echoHandler(void* user, const char* method, const std::uint8_t* args, std::size_t size, PlumeMethodReplyRef reply) {
  auto* calls = static_cast<std::vector<std::thread::id>*>(user);
  calls->push_back(std::this_thread::get_id());
  std::string answer = std::string(method) + ":" + std::string(reinterpret_cast<const char*>(args), size);
  if (std::string_view(method) == "later") {
    // The thread takes its own copy of the answer and the duty to send the reply, which stays
    // valid after the handler returns.
    std::thread([reply, answer] {
      PlumeMethodReplySuccess(reply, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
    }).detach();
  } else if (std::string_view(method) == "fail") {
    PlumeMethodReplyError(reply, "refused");
  } else {
    PlumeMethodReplySuccess(reply, reinterpret_cast<const std::uint8_t*>(answer.data()), answer.size());
  }
}

TEST(MessengerTest, CallsRunOnThePlatformThreadInOrderAndReplyOnce) {
  async::EventLoop platform;
  Messenger messenger(platform);
  std::vector<std::thread::id> calls;
  messenger.setHandler("audio", &echoHandler, &calls);

  Replies replies;
  // Calls come from the UI thread; none runs before the platform thread takes them.
  std::thread ui([&] {
    messenger.invoke("audio", "play", bytes("a.mp3"), replies.completion());
    messenger.invoke("audio", "fail", {}, replies.completion());
    messenger.invoke("video", "play", {}, replies.completion());
    messenger.invoke("audio", "later", bytes("x"), replies.completion());
  });
  ui.join();
  // The UI thread has finished, yet nothing ran: `invoke` only posts.
  EXPECT_TRUE(calls.empty());

  platform.runReady();
  ASSERT_TRUE(replies.waitFor(4));
  // Four calls but three entries, as "video" has no handler and is failed by the messenger itself.
  ASSERT_EQ(calls.size(), 3u);
  for (auto id : calls) EXPECT_EQ(id, std::this_thread::get_id());

  std::lock_guard lock(replies.mutex);
  EXPECT_EQ(replies.list[0].status, PLUME_STATUS_OK);
  EXPECT_EQ(replies.list[0].data, "play:a.mp3");
  EXPECT_EQ(replies.list[1].status, PLUME_STATUS_ERROR);
  EXPECT_EQ(replies.list[1].data, "refused");
  EXPECT_EQ(replies.list[2].status, PLUME_STATUS_ERROR);
  EXPECT_NE(replies.list[2].data.find("\"video\""), std::string::npos);
  // The first three complete inside `runReady` in call order, and "later" was called last, so its
  // reply is at index 3 whenever its thread gets to run.
  EXPECT_EQ(replies.list[3].data, "later:x");
}

TEST(MessengerTest, RemovedHandlerNoLongerAnswers) {
  async::EventLoop platform;
  Messenger messenger(platform);
  std::vector<std::thread::id> calls;
  messenger.setHandler("audio", &echoHandler, &calls);
  // A null handler erases the route, so the call below takes the same path as one to a channel
  // never set.
  messenger.setHandler("audio", nullptr, nullptr);
  Replies replies;
  messenger.invoke("audio", "play", {}, replies.completion());
  platform.runReady();
  ASSERT_TRUE(replies.waitFor(1));
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(replies.list[0].status, PLUME_STATUS_ERROR);
}

TEST(MessengerTest, EventsReachTheSinkOnlyWhileOneIsInstalled) {
  async::EventLoop platform;
  Messenger messenger(platform);
  std::vector<std::string> received;
  const auto data = bytes("done");

  messenger.sendEvent("audio", data);
  messenger.setEventSink([&](const std::string& channel, std::span<const std::uint8_t> payload) {
    received.push_back(channel + "=" + std::string(payload.begin(), payload.end()));
  });
  // Sent through the C function from another thread; the join makes the sink's write to `received`
  // visible here.
  std::thread([&] { PlumeMessengerSendEvent(messenger.handle(), "audio", data.data(), data.size()); }).join();
  messenger.setEventSink({});
  messenger.sendEvent("audio", data);

  // Of three events only the middle one arrives: the first came before the sink was set, the last
  // after it was removed.
  EXPECT_EQ(received, std::vector<std::string>{"audio=done"});
}

}  // namespace
}  // namespace plume
