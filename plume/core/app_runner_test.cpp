// The engine's side of the application ABI's version: a library built for another version is
// refused with a message that says which, before anything in it runs.

#include "plume/core/app_runner.h"

#include <gtest/gtest.h>

#include <string>

namespace plume {
namespace {

// Satisfies the constructor only: `start` refuses before it makes a thread, so none of these is
// reached in this test.
class NoBackend final : public AppRunner::Backend {
 public:
  void present(std::span<const std::uint8_t>, const gfx::Damage&) override {}
  std::vector<std::uint8_t> shape(std::span<const std::uint8_t>) override { return {}; }
  void requestClose() override {}
  void setTitle(std::string) override {}
};

// A global, because the entry is a plain function pointer and can't capture anything.
bool gEntered = false;
int32_t entry(const PlumeHostApi*, int32_t, const char* const*) {
  gEntered = true;
  return 0;
}
// Has to differ from PLUME_APP_ABI_VERSION; an equal number would pass the check and let the entry
// run.
uint32_t speaksTwo() { return 2; }

TEST(AppRunnerTest, ALibraryOfAnotherInterfaceVersionIsRefusedBeforeAnythingInItRuns) {
  struct Case {
    const char* what;
    PlumeAppVersion version;
    std::string expected;
  };
  const Case cases[] = {
      {"built before the version was asked for", nullptr,
       "the application library was built for an older engine: it names no version of the application interface, "
       "and this engine speaks version " + std::to_string(PLUME_APP_ABI_VERSION) + "; build it again with this engine's sdk"},
      {"an older version", &speaksTwo,
       "the application library speaks version 2 of the application interface, this engine version " +
           std::to_string(PLUME_APP_ABI_VERSION) + "; build it again with this engine's sdk"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    async::EventLoop platform;
    Messenger messenger(platform);
    NoBackend backend;
    AppRunner runner(backend, messenger, platform);
    // The flag outlives a case, so it is cleared before each start.
    gEntered = false;
    std::string error;
    // False alone proves little: an entry that runs and returns without attaching gives false too.
    // The exact message and the untouched flag show that the refusal came first.
    EXPECT_FALSE(runner.start(&entry, c.version, {}, error));
    EXPECT_EQ(error, c.expected);
    EXPECT_FALSE(gEntered);
  }
}

}  // namespace
}  // namespace plume
