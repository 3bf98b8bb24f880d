/*
 * Checks how a box's files are chosen and opened, on real files in a temporary directory. The
 * table of cases plants a box file, a compaction file, both or neither, lets
 * findTesselFileAndCleanUp settle them, then compares the path, the content and the console text.
 * The last test takes the longer way through open, with its directory creation, lock and backend.
 * Futures are driven to their end by runUntil on an event loop local to the test.
 */
#include "store/backend/vm/backend_manager.h"

#include <gtest/gtest.h>

#include <string>

#include "async/event_loop.h"
#include "store/errors.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "async/run_until.h"

namespace tessel {
namespace {

using async::runUntil;

void writeText(const std::string& path, const std::string& text) {
  io::File f = io::File::open(path, io::File::Mode::WriteTruncate);
  f.writeAll(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  f.close();
}

std::string readText(const std::string& path) {
  const Bytes b = io::readWholeFile(path);
  return std::string(b.begin(), b.end());
}

TEST(BackendManager, SelectsThePlatformSeparator) {
#ifdef _WIN32
  EXPECT_EQ(BackendManager::select().separator(), '\\');
#else
  EXPECT_EQ(BackendManager::select().separator(), '/');
#endif
}

TEST(BackendManager, FindsTheBoxFileAndTidiesUpAfterAnInterruptedCompaction) {
  struct Case {
    const char* name;
    const char* boxFile;         // content, or nullptr for no file
    const char* compactionFile;  // content, or nullptr for no file
    const char* expectedBox;
    const char* expectedOutput;
  };
  // With both files, "old" has to survive and "partial" has to go; with the compaction file alone,
  // its "new" has to turn up under the box file's name.
  const Case cases[] = {
      {"box file only", "old", nullptr, "old", ""},
      {"both: the copy was unfinished", "old", "partial", "old", ""},
      {"compaction file only: it finished copying", nullptr, "new", "new", "Restoring compacted file.\n"},
      {"neither", nullptr, nullptr, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    async::EventLoop loop;
    io::TestDirectory dir;
    const std::string box = dir.file("listbox.tessel");
    const std::string compaction = dir.file("listbox.tesselc");
    if (c.boxFile) writeText(box, c.boxFile);
    if (c.compactionFile) writeText(compaction, c.compactionFile);
    std::string console;
    // The callback holds `console` by reference, so the string is declared first and outlives the
    // environment. Each line gets a newline, so a missing or extra message changes the compared
    // text.
    auto environment = std::make_shared<Environment>(
        Environment::Options{.console = [&console](std::string_view line) { (console += line) += '\n'; }});
    const std::string found =
        runUntil(loop, BackendManager::select(environment).findTesselFileAndCleanUp("listbox", dir.path()));
    EXPECT_EQ(console, c.expectedOutput);
    EXPECT_EQ(found, box);
    EXPECT_EQ(readText(box), c.expectedBox);
    // Holds in the restoring case too, because the file is renamed and not copied.
    EXPECT_FALSE(io::exists(compaction));
  }
}

TEST(BackendManager, OpenWithoutADirectoryFails) {
  async::EventLoop loop;
  try {
    runUntil(loop, BackendManager::select().open("optionbox", ""));
    FAIL() << "opened";
  } catch (const TesselError& e) {
    EXPECT_EQ(e.message(), "You need to initialize Tessel or provide a path to store the box.");
  }
}

TEST(BackendManager, OpenCreatesMissingDirectoriesAndIgnoresATrailingSeparator) {
  async::EventLoop loop;
  io::TestDirectory dir;
  const char sep = BackendManager::select().separator();
  const std::string home = dir.file("a") + sep + "b";
  // The round with the trailing separator runs first, while a and b are still missing, so it is
  // the one that creates them; the second round opens the same box in directories that exist.
  for (const std::string& given : {home + sep, home}) {
    SCOPED_TRACE(given);
    // The future is named so that it outlives `opened`, which is bound by reference.
    const auto opening = BackendManager::select().open("optionbox", given);
    const auto& opened = runUntil(loop, opening);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->path(), home + sep + "optionbox.tessel");
    EXPECT_TRUE(io::exists(home + sep + "optionbox.tessel"));
    // Gives the lock back, which the next round needs for the same box.
    runUntil(loop, opened->close());
  }
}

}  // namespace
}  // namespace tessel
