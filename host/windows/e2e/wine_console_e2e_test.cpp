// lirra.exe started from a console, as a developer or a script starts it: Ctrl+Break there ends it
// as a close of its window does. The event comes the system's own way (console_break.exe sends it
// to lirra's process group), with the console's lock held while the handler runs.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/windows/e2e/wine_fixture.h"

namespace lirra::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(LirraUnderWine, CtrlBreakInItsConsoleEndsItWithItsBoxesClosed) {
  const char* tools = std::getenv("LIRRA_WINDOWS_TEST_TOOLS");
  if (tools == nullptr || !fs::exists(fs::path(tools) / "console_break.exe")) {
    GTEST_SKIP() << "LIRRA_WINDOWS_TEST_TOOLS names no folder with console_break.exe (./dev test names one)";
  }
  const fs::path trigger = user().documents().parent_path() / "break-now";
  fs::remove(trigger);
  auto run = user().start(fs::path(tools) / "console_break.exe",
                          {WineUser::windowsPath(trigger), WineUser::windowsPath(user().install() / "lirra.exe")});
  // Once grade 0 is imported, the boxes are open and written to.
  ASSERT_TRUE(waitForImport(user().boxes())) << run->process().output();
  std::ofstream(trigger) << "now\n";
  // lirra.exe's own exit code, once it ended after the break: the close drained the engine and
  // closed the boxes, which took their lock files with them.
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();
  EXPECT_EQ(user().documentFiles(), kClosedBoxes);
  EXPECT_EQ(user().boxes().sentences("listBox").size(), shipped_.size());
  fs::remove(trigger);
}

}  // namespace
}  // namespace lirra::e2e
