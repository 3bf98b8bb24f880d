/*
 * Runs the file operations on real files, as no test passes a FileLayer, and holds POSIX and Win32
 * to the same results except in one block that only Windows compiles. Where content matters, a
 * test puts it there through one handle and then reads the path back through a fresh handle
 * without a fault hook, so the comparison sees the file and not the state of the handle under
 * test. The fault tests declare their hook before the File that uses it, because the File keeps a
 * pointer to the hook and must be destroyed first.
 */
#include "store/io/file.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "store/io/test_directory.h"

namespace tessel::io {
namespace {

Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Closes explicitly because the destructor ignores errors: a failing close then fails the test
// instead of passing unnoticed.
void writeFile(const std::string& path, const std::string& content) {
  File f = File::open(path, File::Mode::WriteTruncate);
  f.writeAll(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
  f.close();
}

std::string readText(const std::string& path) {
  Bytes b = readWholeFile(path);
  return std::string(b.begin(), b.end());
}

TEST(File, AppendTruncateAndReadBack) {
  TestDirectory dir;
  const std::string path = dir.file("box.tessel");
  writeFile(path, "hello");
  File append = File::open(path, File::Mode::Append);
  const Bytes more = bytesOf(" world");
  append.writeAll(more.data(), more.size());
  EXPECT_EQ(append.size(), 11);
  // Cuts the 11 bytes to "hello w"; the two bytes appended next, a space and a w, make 9.
  append.truncate(7);
  // Appends go to the new end after a truncation, whatever was written before.
  append.writeAll(more.data(), 2);
  append.sync();
  append.close();
  EXPECT_EQ(readText(path), "hello w w");

  File reader = File::open(path, File::Mode::Read);
  std::uint8_t buf[16];
  EXPECT_EQ(reader.readAt(6, buf, 3), 3u);
  EXPECT_EQ(std::string(buf, buf + 3), "w w");
  // The seek is needed because readAt leaves the position in different places on POSIX and
  // Windows. From offset 2 of 9 bytes, 7 remain, so the 16-byte buffer gets a short count, and the
  // next read returns 0 for the end of the file.
  reader.seek(2);
  EXPECT_EQ(reader.read(buf, sizeof buf), 7u);
  EXPECT_EQ(std::string(buf, buf + 7), "llo w w");
  EXPECT_EQ(reader.read(buf, sizeof buf), 0u);
}

TEST(File, WriteAtOverwritesInPlaceAndAppendsStillGoToTheEnd) {
  TestDirectory dir;
  const std::string path = dir.file("box.tessel");
  writeFile(path, "hello world");
  File append = File::open(path, File::Mode::Append);
  // On Linux a plain pwrite on an O_APPEND descriptor ignores its offset and would give "hello
  // worldW!". On Win32 the overwrite moves the position to 7, so the append after it has to seek
  // to the end itself.
  append.writeAt(6, reinterpret_cast<const std::uint8_t*>("W"), 1);
  append.writeAll(reinterpret_cast<const std::uint8_t*>("!"), 1);
  append.close();
  EXPECT_EQ(readText(path), "hello World!");
}

TEST(File, WriteTruncateEmptiesAnExistingFile) {
  TestDirectory dir;
  const std::string path = dir.file("x");
  writeFile(path, "a long content");
  // Without the truncation the file would read "ablong content".
  writeFile(path, "ab");
  EXPECT_EQ(readText(path), "ab");
}

TEST(File, FailuresCarryTheOsErrorAndThePath) {
  TestDirectory dir;
  const std::string missing = dir.file("missing.tessel");
  try {
    File::open(missing, File::Mode::Read);
    FAIL() << "opened a missing file";
  } catch (const std::system_error& e) {
    // Comparing with std::errc goes through the error category's mapping, so one check covers
    // errno values and Windows error codes alike.
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
    EXPECT_NE(std::string(e.what()).find("missing.tessel"), std::string::npos) << e.what();
  }
  EXPECT_THROW(removeFile(missing), std::system_error);
  EXPECT_THROW(renameReplacing(missing, dir.file("other")), std::system_error);
}

TEST(File, RenameReplacesTheTarget) {
  TestDirectory dir;
  writeFile(dir.file("a.tesselc"), "new");
  writeFile(dir.file("a.tessel"), "old content");
  renameReplacing(dir.file("a.tesselc"), dir.file("a.tessel"));
  syncDirectory(dir.path());
  EXPECT_FALSE(exists(dir.file("a.tesselc")));
  EXPECT_EQ(readText(dir.file("a.tessel")), "new");
}

// Another program may hold the box file for a moment without sharing its deletion (on Windows,
// a scanner or a sync client; POSIX never stops a rename): the rename waits it out. One that holds
// it for good makes the rename fail with the system's reason, after about a second.
TEST(File, RenameWaitsOutAnotherHandleOnTheTargetForAMoment) {
  TestDirectory dir;
  writeFile(dir.file("a.tesselc"), "new");
  writeFile(dir.file("a.tessel"), "old content");
  // Set once the other handle is open, and awaited before the rename. Otherwise the rename could
  // finish first and the test would pass without any waiting.
  std::atomic<bool> holding{false};
  std::thread scanner([&] {
    File held = File::open(dir.file("a.tessel"), File::Mode::Read);
    holding = true;
    // On Windows the pauses between tries add up to 10, 30, 70, 150 and 310 ms, so a handle held
    // for 200 ms is gone by the sixth try.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    held.close();
  });
  while (!holding) std::this_thread::yield();
  EXPECT_NO_THROW(renameReplacing(dir.file("a.tesselc"), dir.file("a.tessel")));
  scanner.join();
  EXPECT_EQ(readText(dir.file("a.tessel")), "new");
#ifdef _WIN32
  writeFile(dir.file("b.tesselc"), "new");
  File heldForGood = File::open(dir.file("a.tessel"), File::Mode::Read);
  // The handle outlasts all seven pauses, 1030 ms in total, so the eighth try gives up and throws.
  EXPECT_THROW(renameReplacing(dir.file("b.tesselc"), dir.file("a.tessel")), std::system_error);
  heldForGood.close();
  EXPECT_EQ(readText(dir.file("a.tessel")), "new");
#endif
}

TEST(File, Utf8NamesAndNestedDirectories) {
  TestDirectory dir;
  const std::string nested = dir.file("Documents \xC3\xA9t\xC3\xA9") + kSeparator + "\xE5\xAD\xA6\xE4\xB9\xA0";
  createDirectories(nested);
  const std::string path = nested + kSeparator + "\xD0\xBA\xD0\xBE\xD1\x80\xD0\xBE\xD0\xB1\xD0\xBA\xD0\xB0.tessel";
  writeFile(path, "x");
  EXPECT_TRUE(exists(path));
  EXPECT_EQ(readText(path), "x");
  // Looks the file up without the functions under test: a name converted wrongly, but in the same
  // way for writing and reading, would pass the checks above. The u8string makes the path count as
  // UTF-8 whatever the system's code page is.
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end()))));
  EXPECT_EQ(parentDirectory(path), nested);
}

TEST(FileLock, ASecondHolderFailsAtOnceUntilReleased) {
  TestDirectory dir;
  const std::string path = dir.file("box.lock");
  // The error of a failed acquire, and whether it says that another holds the lock.
  const auto refusal = [](const std::string& lock) -> std::optional<bool> {
    try {
      // The returned lock is a temporary, so a successful acquire lets go again at once and yields
      // nullopt, which equals neither true nor false in the checks below.
      FileLock::acquire(lock);
    } catch (const std::system_error& e) {
      return lockHeldElsewhere(e.code());
    }
    return std::nullopt;
  };
  FileLock first = FileLock::acquire(path);
  EXPECT_TRUE(first.isHeld());
  EXPECT_EQ(refusal(path), true);
  // Opening and closing another handle of the lock file must not drop the lock.
  File::open(path, File::Mode::Read).close();
  EXPECT_EQ(refusal(path), true);
  // A lock file that cannot be made is another failure.
  EXPECT_EQ(refusal(dir.file("missing") + kSeparator + "box.lock"), false);
  first.releaseAndRemove();
  EXPECT_FALSE(first.isHeld());
  EXPECT_FALSE(exists(path));
  FileLock second = FileLock::acquire(path);
  EXPECT_TRUE(second.isHeld());
  second.release();
  EXPECT_TRUE(exists(path));
}

TEST(FaultHook, FailsChosenOperationsAndTearsWrites) {
  TestDirectory dir;
  const std::string path = dir.file("f");
  bool failing = true;
  std::vector<std::string> seen;
  // Records the path before it may throw, so the failed write counts among the five calls as well.
  const FaultHook hook = [&](Operation op, const std::string& where) {
    seen.push_back(where);
    if (failing && op == Operation::Write) throw std::runtime_error("disk full");
  };
  File f = File::open(path, File::Mode::Append, &hook);
  const Bytes data = bytesOf("0123456789");
  EXPECT_THROW(f.writeAll(data.data(), data.size()), std::runtime_error);
  failing = false;
  EXPECT_EQ(f.size(), 5) << "a failing write puts half of its bytes in the file";
  f.writeAll(data.data(), 2);
  f.close();
  // The 5 bytes of the torn write stay in the file, and the later two-byte append lands after
  // them.
  EXPECT_EQ(readText(path), "0123401");
  EXPECT_EQ(seen, std::vector<std::string>(5, path)) << "open, write, size, write, close, each with its path";
  File other = File::open(path, File::Mode::Read);
  other.close();
  EXPECT_EQ(seen.size(), 5u) << "a handle opened without the hook does not call it";
}

TEST(FaultHook, AFailingOverwriteWritesNothingAndAFailingCloseLetsTheHandleGo) {
  TestDirectory dir;
  const std::string path = dir.file("f");
  writeFile(path, "0123456789");
  const FaultHook hook = [](Operation op, const std::string&) {
    if (op == Operation::Overwrite || op == Operation::Close) throw std::runtime_error("injected");
  };
  File f = File::open(path, File::Mode::Append, &hook);
  EXPECT_THROW(f.writeAt(2, reinterpret_cast<const std::uint8_t*>("ab"), 2), std::runtime_error);
  // The File gives up its handle before the hook runs, so the handle is closed although the call
  // throws, and the destructor does not close it a second time.
  EXPECT_THROW(f.close(), std::runtime_error);
  EXPECT_FALSE(f.isOpen());
  EXPECT_EQ(readText(path), "0123456789");
  // Nothing holds the file: it can be replaced, on Windows too.
  writeFile(dir.file("g"), "new");
  renameReplacing(dir.file("g"), path);
  EXPECT_EQ(readText(path), "new");
}

}  // namespace
}  // namespace tessel::io
