#include "store/io/frame_io_helper.h"

#include <memory>

#include "async/offload.h"
#include "store/binary/frame_helper.h"
#include "store/io/file.h"

namespace tessel {

async::Future<Bytes> FrameIoHelper::readFile(const std::string& path) {
  return async::offload([path] { return io::readWholeFile(path); });
}

async::Future<std::int64_t> FrameIoHelper::framesFromFile(const std::string& path, Keystore& keystore,
                                                            TypeRegistry& registry) {
  // Shared rather than awaited as a vector: awaiting hands over a copy, and a box file can be big.
  const async::Future<std::shared_ptr<const Bytes>> reading =
      async::offload([path] { return std::make_shared<const Bytes>(io::readWholeFile(path)); });
  const std::shared_ptr<const Bytes> bytes = co_await reading;
  co_return FrameHelper::framesFromBytes(*bytes, keystore, registry);
}

}  // namespace tessel
