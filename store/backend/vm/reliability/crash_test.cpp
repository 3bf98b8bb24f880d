// A child process writing batches is killed with SIGKILL at random moments. No batch whose
// write had completed may be lost, and the box always reopens. POSIX only.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/child_process.h"
#include "store/io/test_directory.h"

namespace tessel::reliability {
namespace {

// A started child with its standard output on a pipe.
class Child {
 public:
  Child(const std::string& dir, int run) {
    int fds[2];
    if (pipe(fds) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
    const std::string exe = childExecutable();
    const std::string runText = std::to_string(run);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
      execl(exe.c_str(), exe.c_str(), "crash", dir.c_str(), runText.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    out_ = fds[0];
  }
  ~Child() {
    if (pid_ > 0) kill();
    close(out_);
  }

  // Reads acknowledgements until `count` have come; answers the last one, or -1 when the child
  // ended or stayed silent for a minute.
  int awaitAcks(int count) {
    while (acked_ + 1 < count) {
      const auto newline = buffer_.find('\n');
      if (newline != std::string::npos) {
        const std::string line = buffer_.substr(0, newline);
        buffer_.erase(0, newline + 1);
        if (line.rfind("acked ", 0) == 0) acked_ = std::atoi(line.c_str() + 6);
        continue;
      }
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return -1;
      char chunk[512];
      const ssize_t n = read(out_, chunk, sizeof chunk);
      if (n <= 0) return -1;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    return acked_;
  }

  // Kills the child; answers the batches acknowledged by then, counting any acknowledgement
  // already in the pipe.
  int kill() {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    char chunk[512];
    ssize_t n;
    while ((n = read(out_, chunk, sizeof chunk)) > 0) buffer_.append(chunk, static_cast<std::size_t>(n));
    std::size_t newline;
    while ((newline = buffer_.find('\n')) != std::string::npos) {
      const std::string line = buffer_.substr(0, newline);
      buffer_.erase(0, newline + 1);
      if (line.rfind("acked ", 0) == 0) acked_ = std::atoi(line.c_str() + 6);
    }
    return acked_;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  int acked_ = -1;
  std::string buffer_;
};

TEST(Crash, NoAcknowledgedBatchIsLostWhenTheWriterIsKilled) {
  const char* longRun = std::getenv("LIRRA_LONG");
  const int trials = longRun != nullptr && std::string(longRun) == "1" ? 2000 : 200;
  std::mt19937 random(std::random_device{}());
  async::EventLoop loop;
  TypeRegistryImpl registry;
  io::TestDirectory dir;
  // Runs share one box, so each run also starts from whatever the last kill left behind.
  for (int run = 0; run < trials; ++run) {
    const int waitFor = std::uniform_int_distribution<int>(0, 24)(random);
    const int thenMicroseconds = std::uniform_int_distribution<int>(0, 3000)(random);
    int acked;
    {
      Child child(dir.path(), run);
      ASSERT_GE(child.awaitAcks(waitFor), waitFor - 1) << "run " << run << ": the child stopped early";
      // A random extra moment, so the kill lands anywhere inside a write or a compaction.
      std::this_thread::sleep_for(std::chrono::microseconds(thenMicroseconds));
      acked = child.kill();
    }
    // A kill mid-write leaves a damaged tail: its recovery line is expected, not looked at.
    BoxDriver box(loop, registry, dir.path(), "crash",
                  std::make_shared<Environment>(Environment::Options{.console = [](std::string_view) {}}));
    box.open();
    const Contents contents = box.contents();
    for (int batch = 0; batch <= acked; ++batch) {
      for (int i = 0; i < kCrashBatchSize; ++i) {
        const auto found = contents.find("'" + crashKey(run, batch, i));
        if (batch + kCrashDeleteDistance <= acked) {
          // Deleted by an acknowledged batch.
          ASSERT_EQ(found, contents.end()) << "run " << run << ": batch " << batch << " came back";
        } else if (batch + kCrashDeleteDistance > acked + 1) {
          // No batch that deletes it can have been written.
          ASSERT_NE(found, contents.end()) << "run " << run << ": acknowledged batch " << batch << " lost";
          ASSERT_EQ(found->second, Value(batch));
        }
      }
    }
    ASSERT_EQ(failureOf(box.close()), "");
  }
}

}  // namespace
}  // namespace tessel::reliability
