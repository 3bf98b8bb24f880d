#pragma once
// FrameIoHelper: loads a box file into a keystore.
//
// The file is read in pieces of a mebibyte off the event loop, each while the loop decodes the
// one before (the keystore and the registry belong to the loop), so reading and decoding
// overlap and a big box never sits in memory twice.

#include <cstddef>
#include <cstdint>
#include <string>

#include "async/future.h"
#include "store/value.h"

namespace tessel {

class Keystore;
class TypeRegistry;

class FrameIoHelper {
 public:
  // How much of a file one read brings in: enough that the hand-overs between the loop and the
  // worker cost nothing next to the decoding, little enough that the two buffers stay cheap.
  static constexpr std::size_t kDefaultChunkBytes = std::size_t{1} << 20;

  explicit FrameIoHelper(std::size_t chunkBytes = kDefaultChunkBytes) : chunkBytes_(chunkBytes) {}

  // Completes with -1 when every byte of the file belonged to a good frame, else with the
  // offset of the first frame that failed to read; the frames before it are in the keystore.
  // Fails with the file system's error, or with the decoding error of a checksum-valid frame
  // that does not decode.
  async::Future<std::int64_t> framesFromFile(const std::string& path, Keystore& keystore, TypeRegistry& registry);

  // The whole content of a file, read off the event loop.
  async::Future<Bytes> readFile(const std::string& path);

 private:
  std::size_t chunkBytes_;
};

}  // namespace tessel
