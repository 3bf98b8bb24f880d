// The reliability child process.
//
//   tessel_reliability_child hold DIR     opens the box "shared" in DIR, writes one entry,
//                                          creates DIR/held, and closes the box when its standard
//                                          input ends
//   tessel_reliability_child crash DIR RUN opens the box "crash" in DIR and writes batches until
//                                          it is killed, printing "acked N" once batch N is written
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "async/event_loop.h"
#include "store/backend/vm/reliability/box_driver.h"
#include "store/backend/vm/reliability/child_process.h"
#include "store/io/file.h"
#include "store/registry/type_registry_impl.h"

using namespace tessel;
using namespace tessel::reliability;

namespace {

int hold(async::EventLoop& loop, TypeRegistryImpl& registry, const std::string& dir) {
  BoxDriver box(loop, registry, dir, "shared");
  box.open();
  if (box.write({std::make_shared<Frame>(Key("holder"), Value("child"))})) return 3;
  io::File::open(dir + (dir.find('\\') != std::string::npos ? "\\" : "/") + "held", io::File::Mode::WriteTruncate).close();
  while (std::getchar() != EOF) {
  }
  return box.close() ? 4 : 0;
}

int crash(async::EventLoop& loop, TypeRegistryImpl& registry, const std::string& dir, int run) {
  BoxDriver box(loop, registry, dir, "crash");
  box.open();
  for (int batch = 0;; ++batch) {
    std::vector<FramePtr> frames;
    for (int i = 0; i < kCrashBatchSize; ++i) frames.push_back(std::make_shared<Frame>(Key(crashKey(run, batch, i)), Value(batch)));
    if (batch >= kCrashDeleteDistance) {
      for (int i = 0; i < kCrashBatchSize; ++i) {
        frames.push_back(std::make_shared<Frame>(Frame::makeDeleted(Key(crashKey(run, batch - kCrashDeleteDistance, i)))));
      }
    }
    if (const auto failure = box.write(frames)) {
      std::fprintf(stderr, "write failed: %s\n", failureOf(failure).c_str());
      return 3;
    }
    std::printf("acked %d\n", batch);
    std::fflush(stdout);
    if (batch % kCrashCompactEvery == kCrashCompactEvery - 1 && box.compact()) return 4;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  try {
    async::EventLoop loop;
    TypeRegistryImpl registry;
    if (mode == "hold") return hold(loop, registry, argv[2]);
    if (mode == "crash" && argc == 4) return crash(loop, registry, argv[2], std::atoi(argv[3]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 2;
}
