// While one process holds a box, another's open fails at once and changes nothing; once the
// first closes, the open succeeds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>

#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/child_process.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "testing/wait_until.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#endif

namespace tessel::reliability {
namespace {

// Waits for a file to appear, up to a generous limit.
bool waitForFile(const std::string& path) {
  return lirra::testing::waitUntil([&] { return io::exists(path); }, std::chrono::minutes(1),
                                   std::chrono::milliseconds(5));
}

TEST(TwoProcesses, AnOpenFailsAtOnceWhileAnotherProcessHoldsTheBox) {
  async::EventLoop loop;
  TypeRegistryImpl registry;
  io::TestDirectory dir;
#ifdef _WIN32
  // cmd.exe drops the outermost quotes of its command line.
  const std::string command = "\"\"" + childExecutable() + "\" hold \"" + dir.path() + "\"\"";
#else
  const std::string command = "'" + childExecutable() + "' hold '" + dir.path() + "'";
#endif
  // The child holds the box until its standard input, our end of the pipe, is closed.
  FILE* child = popen(command.c_str(), "w");
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(waitForFile(dir.file("held"))) << "the child never held the box";
  const Bytes held = io::readWholeFile(dir.file("shared.tessel"));

  BoxDriver second(loop, registry, dir.path(), "shared");
  const auto started = std::chrono::steady_clock::now();
  EXPECT_THROW(second.open(), std::system_error);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20)) << "the open waited for the lock";
  EXPECT_EQ(io::readWholeFile(dir.file("shared.tessel")), held);
  EXPECT_TRUE(io::exists(dir.file("shared.lock"))) << "the failed open removed the holder's lock file";

  EXPECT_EQ(pclose(child), 0);
  second.open();
  EXPECT_EQ(second.contents(), (Contents{{"'holder", Value("child")}}));
  EXPECT_EQ(failureOf(second.close()), "");
}

}  // namespace
}  // namespace tessel::reliability
