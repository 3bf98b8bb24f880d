#pragma once
// FrameIoHelper: decodes a box file into frames and hands them over piece by piece.
//
// The file is read in pieces of a mebibyte on the environment's workers, each while the loop
// decodes the one before (the registry, and whatever receives the frames, belong to the loop),
// so reading and decoding overlap and a big box never sits in memory twice.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "async/future.h"
#include "store/binary/frame.h"
#include "store/io/environment.h"
#include "store/value.h"

namespace tessel {

class TypeRegistry;

class FrameIoHelper {
 public:
  // How much of a file one read brings in: enough that the hand-overs between the loop and the
  // worker cost nothing next to the decoding, little enough that the two buffers stay cheap.
  static constexpr std::size_t kDefaultChunkBytes = std::size_t{1} << 20;

  // Receives the frames of the file in file order, a piece's worth at a time, on the loop.
  using FrameSink = std::function<void(std::vector<FramePtr>& frames)>;

  // The environment must outlive the helper and its loads.
  explicit FrameIoHelper(const Environment& environment, std::size_t chunkBytes = kDefaultChunkBytes)
      : environment_(&environment), chunkBytes_(chunkBytes) {}

  // Completes with -1 when every byte of the file belonged to a good frame, else with the
  // offset of the first frame that failed to read; the frames before it have gone to `sink`.
  // Fails with the file system's error, or with the decoding error of a checksum-valid frame
  // that does not decode.
  async::Future<std::int64_t> framesFromFile(const std::string& path, TypeRegistry& registry, FrameSink sink);

  // The whole content of a file, read off the event loop.
  async::Future<Bytes> readFile(const std::string& path);

 private:
  const Environment* environment_;
  std::size_t chunkBytes_;
};

}  // namespace tessel
