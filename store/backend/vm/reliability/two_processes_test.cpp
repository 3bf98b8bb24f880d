// While one process holds a box, another's open fails at once and changes nothing (and on Windows
// the box file cannot be deleted or moved away meanwhile); once the first closes, the open succeeds.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <system_error>
#include <utility>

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

// Starts the child that holds the box "shared" in `dir` until its standard input, the pipe this
// answers, is closed; null when it cannot be started.
FILE* startHolder(const io::TestDirectory& dir) {
#ifdef _WIN32
  // cmd.exe drops the outermost quotes of its command line.
  const std::string command = "\"\"" + childExecutable() + "\" hold \"" + dir.path() + "\"\"";
#else
  const std::string command = "'" + childExecutable() + "' hold '" + dir.path() + "'";
#endif
  return popen(command.c_str(), "w");
}

TEST(TwoProcesses, AnOpenFailsAtOnceWhileAnotherProcessHoldsTheBox) {
  async::EventLoop loop;
  TypeRegistryImpl registry;
  io::TestDirectory dir;
  FILE* child = startHolder(dir);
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

#ifdef _WIN32
// On Windows a box file that a process holds open cannot be deleted or moved away by another one
// (a sync client, an indexer, a second program): the attempt fails as "in use", and the box file
// stays as it was. Once the holder has closed the box, it can.
TEST(TwoProcesses, AnOpenBoxFileIsInUseForAnotherProcessThatTriesToDeleteOrMoveIt) {
  constexpr int kSharingViolation = 32;  // ERROR_SHARING_VIOLATION
  io::TestDirectory dir;
  FILE* child = startHolder(dir);
  ASSERT_NE(child, nullptr);
  ASSERT_TRUE(waitForFile(dir.file("held"))) << "the child never held the box";
  const std::string box = dir.file("shared.tessel");
  const Bytes held = io::readWholeFile(box);
  const std::pair<const char*, std::function<void()>> attempts[] = {
      {"delete", [&] { io::removeFile(box); }},
      {"move away", [&] { io::renameReplacing(box, dir.file("moved.tessel")); }},
  };
  for (const auto& [name, attempt] : attempts) {
    SCOPED_TRACE(name);
    try {
      attempt();
      ADD_FAILURE() << "the open box file was taken";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), kSharingViolation) << e.what();
    }
  }
  EXPECT_EQ(io::readWholeFile(box), held);
  EXPECT_EQ(pclose(child), 0);
  EXPECT_NO_THROW(io::removeFile(box));
}
#endif

}  // namespace
}  // namespace tessel::reliability
