#include "store/io/frame_io_helper.h"

#include "async/offload.h"
#include "store/binary/frame_helper.h"
#include "store/io/file.h"

namespace tessel {

async::Future<Bytes> FrameIoHelper::readFile(const std::string& path) {
  return async::offload([path] { return io::readWholeFile(path); });
}

async::Future<std::int64_t> FrameIoHelper::framesFromFile(const std::string& path, Keystore& keystore,
                                                            TypeRegistry& registry) {
  const Bytes bytes = co_await readFile(path);
  co_return FrameHelper::framesFromBytes(bytes, keystore, registry);
}

}  // namespace tessel
