#pragma once
// FrameIoHelper: loads a box file into a keystore.
//
// The file is read in one piece off the event loop; its frames are then decoded on the loop
// (the keystore and the registry belong to it) by FrameHelper::framesFromBytes.

#include <cstdint>
#include <string>

#include "async/future.h"
#include "store/value.h"

namespace tessel {

class Keystore;
class TypeRegistry;

class FrameIoHelper {
 public:
  // Completes with -1 when every byte of the file belonged to a good frame, else with the
  // offset of the first frame that failed to read; the frames before it are in the keystore.
  // Fails with the file system's error, or with the decoding error of a checksum-valid frame
  // that does not decode.
  async::Future<std::int64_t> framesFromFile(const std::string& path, Keystore& keystore, TypeRegistry& registry);

  // The whole content of a file, read off the event loop.
  async::Future<Bytes> readFile(const std::string& path);
};

}  // namespace tessel
