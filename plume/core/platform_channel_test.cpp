/*
 * Tests the platform channel end to end, with a real messenger, loop and asset folder and a fake
 * platform that records what it is asked. `call` sends a method from a helper thread and then runs
 * the loop on the test thread until the reply is in. The test thread thus stands for the platform
 * thread, and whatever runs elsewhere ran on the channel's worker.
 */
#include "plume/core/platform_channel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "async/future.h"
#include "async/run_until.h"

namespace plume {
namespace {

namespace fs = std::filesystem;

class RecordingPlatform : public PlatformServices {
 public:
  std::optional<std::string> clipboardText() override { return clipboard; }
  void setClipboardText(const std::string& text) override { clipboard = text; }
  std::filesystem::path documentsDirectory() override {
    // Written on the worker and read by the test only after the reply has arrived.
    documentsAskedOn = std::this_thread::get_id();
    return "/home/someone/Documents";
  }
  void setScreenSaverInhibited(bool inhibited) override { inhibitions.push_back(inhibited); }
  bool showOtherInstance() override { return otherInstance; }

  std::optional<std::string> clipboard;
  bool otherInstance = false;
  std::vector<bool> inhibitions;
  std::thread::id documentsAskedOn;
};

struct Result {
  std::uint32_t status = 0;
  std::string data;
};

class PlatformChannelTest : public testing::Test {
 protected:
  // Members are built before this body runs, so `assets_` is given the path before the folder
  // exists; the file must be there only when a test loads it.
  PlatformChannelTest() {
    fs::remove_all(bundle_);
    fs::create_directories(bundle_ / "assets");
    std::ofstream(bundle_ / "assets/one.txt") << "one";
  }
  ~PlatformChannelTest() override { fs::remove_all(bundle_); }

  // Calls a method from another thread, as the application does, and waits for the reply while
  // running the platform thread's loop, as the window loop would.
  Result call(const std::string& method, std::string args = {}) {
    async::Promise<Result> promise;
    const async::Future<Result> result = promise.future();
    // Joined at once, as `invoke` only posts. The promise is the completion's context and stays on
    // this stack until `runUntil` has the result.
    std::thread([&] {
      messenger_.invoke(PLUME_PLATFORM_CHANNEL, method, std::vector<std::uint8_t>(args.begin(), args.end()),
                        PlumeCompletion{[](void* self, std::uint32_t status, const std::uint8_t* data, std::size_t size) {
                                          static_cast<async::Promise<Result>*>(self)->setValue(
                                              Result{status, std::string(reinterpret_cast<const char*>(data), size)});
                                        },
                                        &promise});
    }).join();
    return async::runUntil(loop_, result);
  }

  // A folder of its own: tests of this fixture run in parallel processes.
  const fs::path bundle_ = fs::temp_directory_path() / ("plume_platform_channel_test_" + std::to_string(std::random_device{}()));
  async::EventLoop loop_;
  Messenger messenger_{loop_};
  AssetBundle assets_{bundle_};
  RecordingPlatform platform_;
  // Declared last, so it is destroyed first, while the messenger it unregisters from and the
  // platform it may call still exist.
  PlatformChannel channel_{messenger_, assets_, platform_};
};

TEST_F(PlatformChannelTest, ClipboardTextGoesBothWaysAndNoneIsEmpty) {
  // Nothing has been set yet, so the fake returns no value and the channel answers with empty
  // text.
  EXPECT_EQ(call(PLUME_METHOD_GET_CLIPBOARD).data, "");
  EXPECT_EQ(call(PLUME_METHOD_SET_CLIPBOARD, "sMA=").status, PLUME_STATUS_OK);
  const auto got = call(PLUME_METHOD_GET_CLIPBOARD);
  EXPECT_EQ(got.status, PLUME_STATUS_OK);
  EXPECT_EQ(got.data, "sMA=");
}

TEST_F(PlatformChannelTest, WakeLockInhibitsOnlyOnChanges) {
  for (const char* on : {"\x01", "\x01", "\x00", "\x00", "\x01"}) {
    // The explicit length of 1 keeps the zero byte; converting "\x00" as a C string would give an
    // empty argument, which is refused.
    EXPECT_EQ(call(PLUME_METHOD_SET_WAKE_LOCK, std::string(on, 1)).status, PLUME_STATUS_OK);
  }
  // Five calls, three changes: on, on, off, off, on leaves true, false, true.
  EXPECT_EQ(platform_.inhibitions, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(channel_.wakeLockOn());
}

TEST_F(PlatformChannelTest, AWakeLockStillOnIsReleasedWithTheChannel) {
  for (const bool on : {true, false}) {
    RecordingPlatform platform;
    {
      // Takes the channel name over from the fixture's `channel_`, so the call below reaches this
      // object; its destructor then removes the route, and the next round sets it again.
      const PlatformChannel channel(messenger_, assets_, platform);
      call(PLUME_METHOD_SET_WAKE_LOCK, std::string(1, on ? '\x01' : '\x00'));
    }
    // With the lock on, the destructor adds the closing false. With it off, the request matches
    // the initial state and the platform is never called.
    const std::vector<bool> expected = on ? std::vector<bool>{true, false} : std::vector<bool>{};
    EXPECT_EQ(platform.inhibitions, expected);
  }
}

TEST_F(PlatformChannelTest, OrientationsAreRecorded) {
  // Two flags joined in one byte, which must come back unchanged.
  const std::uint8_t landscape = PLUME_ORIENTATION_LANDSCAPE_LEFT | PLUME_ORIENTATION_LANDSCAPE_RIGHT;
  EXPECT_EQ(call(PLUME_METHOD_SET_ORIENTATIONS, std::string(1, static_cast<char>(landscape))).status, PLUME_STATUS_OK);
  EXPECT_EQ(channel_.preferredOrientations(), landscape);
}

TEST_F(PlatformChannelTest, TheOtherInstanceIsShownWhenThereIsOne) {
  for (const bool there : {false, true}) {
    platform_.otherInstance = there;
    const auto shown = call(PLUME_METHOD_SHOW_OTHER_INSTANCE);
    // Finding no other instance is not a failure: the status is OK and the single reply byte is 0.
    EXPECT_EQ(shown.status, PLUME_STATUS_OK);
    EXPECT_EQ(shown.data, std::string(1, there ? '\x01' : '\x00'));
  }
}

TEST_F(PlatformChannelTest, FileWorkIsAnsweredFromTheWorker) {
  EXPECT_EQ(call(PLUME_METHOD_LOAD_ASSET, "assets/one.txt").data, "one");
  EXPECT_EQ(call(PLUME_METHOD_DOCUMENTS_DIRECTORY).data, "/home/someone/Documents");
  // The fake noted the thread that asked for the folder; it must not be the one running the loop.
  EXPECT_NE(platform_.documentsAskedOn, std::this_thread::get_id());
}

TEST_F(PlatformChannelTest, FailuresCarryTheirReason) {
  // The asset failures arise on the worker, the argument and method ones on the platform thread;
  // both must arrive as error replies.
  const struct {
    const char* method;
    std::string args;
    std::string message;
  } cases[] = {
      {PLUME_METHOD_LOAD_ASSET, "../secret", "leaves the bundle"},
      {PLUME_METHOD_LOAD_ASSET, "assets/none.mp3", "not found in the bundle"},
      {PLUME_METHOD_SET_WAKE_LOCK, "", "one byte"},
      {PLUME_METHOD_SET_ORIENTATIONS, "ab", "one byte"},
      {"vibrate", "", "no method \"vibrate\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = call(c.method, c.args);
    EXPECT_EQ(result.status, PLUME_STATUS_ERROR);
    // Looks for a fragment only, so the rest of the wording may change.
    EXPECT_NE(result.data.find(c.message), std::string::npos) << result.data;
  }
}

}  // namespace
}  // namespace plume
