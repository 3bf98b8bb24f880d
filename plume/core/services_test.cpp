/*
 * Tests Services through its completions: a test sends a service number with argument bytes and
 * checks the status or the bytes that come back. A recording platform takes the place of the
 * desktop, so what Services asked of it can be read afterwards. The fixture builds a new platform,
 * loop and Services for each test, so no clipboard or wake lock state passes between tests.
 */
#include "plume/core/services.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "async/future.h"
#include "async/run_until.h"

namespace plume {
namespace {

class RecordingPlatform : public PlatformServices {
 public:
  std::optional<std::string> clipboardText() override { return clipboard; }
  void setClipboardText(const std::string& text) override { clipboard = text; }
  std::filesystem::path documentsDirectory() override { return "/home/someone/Documents"; }
  void setScreenSaverInhibited(bool inhibited) override { inhibitions.push_back(inhibited); }

  std::optional<std::string> clipboard;
  // Keeps repeats and their order, so a request passed on twice differs from one passed on once.
  std::vector<bool> inhibitions;
};

struct Result {
  std::uint32_t status = 0;
  std::string data;
};

// Calls a service and waits for its completion, running the platform thread's loop meanwhile as
// the window loop would.
Result call(Services& services, async::EventLoop& platform, std::uint32_t service, std::string args = {}) {
  // The completion receives this promise's address as its context, so the promise must live until
  // the result arrives; the wait at the end sees to that.
  async::Promise<Result> promise;
  const async::Future<Result> result = promise.future();
  services.call(service, std::vector<std::uint8_t>(args.begin(), args.end()),
                PlumeCompletion{[](void* self, std::uint32_t status, const std::uint8_t* data, std::size_t size) {
                                  // The bytes are valid only during the callback, hence the copy;
                                  // the explicit size keeps any zero bytes.
                                  static_cast<async::Promise<Result>*>(self)->setValue(
                                      Result{status, std::string(reinterpret_cast<const char*>(data), size)});
                                },
                                &promise});
  return async::runUntil(platform, result);
}

class ServicesTest : public testing::Test {
 protected:
  // Nothing is expected at this path, so reading a well-formed asset path fails as missing.
  AssetBundle assets_{std::filesystem::temp_directory_path() / "plume_services_test_has_no_bundle"};
  RecordingPlatform platform_;
  async::EventLoop queue_;
  // Declared last: it is built from the members above, which must exist before it and outlive it.
  Services services_{assets_, platform_, queue_};
};

TEST_F(ServicesTest, ClipboardMayHoldNoText) {
  EXPECT_EQ(call(services_, queue_, PLUME_SERVICE_CLIPBOARD_GET).status, PLUME_STATUS_NONE);
  EXPECT_EQ(call(services_, queue_, PLUME_SERVICE_CLIPBOARD_SET, "sMA=").status, PLUME_STATUS_OK);
  const auto got = call(services_, queue_, PLUME_SERVICE_CLIPBOARD_GET);
  EXPECT_EQ(got.status, PLUME_STATUS_OK);
  EXPECT_EQ(got.data, "sMA=");
}

TEST_F(ServicesTest, WakeLockInhibitsOnlyOnChanges) {
  for (const char* on : {"\x01", "\x01", "\x00", "\x00", "\x01"}) {
    // The explicit length of 1 is what sends the zero byte; as a plain C string it would give an
    // empty argument.
    EXPECT_EQ(call(services_, queue_, PLUME_SERVICE_WAKE_LOCK, std::string(on, 1)).status, PLUME_STATUS_OK);
  }
  // On, on, off, off, on: the second and fourth calls change nothing, so five calls leave three
  // entries.
  EXPECT_EQ(platform_.inhibitions, (std::vector<bool>{true, false, true}));
  EXPECT_TRUE(services_.wakeLockOn());
}

TEST_F(ServicesTest, OrientationsAreRecorded) {
  const std::uint8_t landscape = PLUME_ORIENTATION_LANDSCAPE_LEFT | PLUME_ORIENTATION_LANDSCAPE_RIGHT;
  EXPECT_EQ(call(services_, queue_, PLUME_SERVICE_ORIENTATIONS, std::string(1, static_cast<char>(landscape))).status,
            PLUME_STATUS_OK);
  EXPECT_EQ(services_.preferredOrientations(), landscape);
}

TEST_F(ServicesTest, FailuresCarryTheirReason) {
  const struct {
    std::uint32_t service;
    std::string args;
    std::string message;
  } cases[] = {
      {PLUME_SERVICE_READ_ASSET, "../secret", "leaves the bundle"},
      {PLUME_SERVICE_READ_ASSET, "assets/none.mp3", "is missing"},
      {PLUME_SERVICE_WAKE_LOCK, "", "one byte"},
      {99, "", "unknown service 99"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    const auto result = call(services_, queue_, c.service, c.args);
    EXPECT_EQ(result.status, PLUME_STATUS_ERROR);
    // Matches a fragment only, so the wording around it may change; a mismatch prints the whole
    // message.
    EXPECT_NE(result.data.find(c.message), std::string::npos) << result.data;
  }
  EXPECT_EQ(call(services_, queue_, PLUME_SERVICE_DOCUMENTS_DIR).data, "/home/someone/Documents");
}

}  // namespace
}  // namespace plume
