#include "store/io/frame_io_helper.h"

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "store/binary/frame_helper.h"
#include "store/io/file.h"

namespace tessel {
namespace {

// The file and the two buffers a load reads into by turns: the loop decodes one while a worker
// fills the other. Shared with the read in flight, which may outlive the load when it stops
// early.
struct ChunkSource {
  explicit ChunkSource(std::size_t chunk) : chunkBytes(chunk) {}
  const std::size_t chunkBytes;
  io::File file;
  std::int64_t size = 0;
  std::unique_ptr<std::uint8_t[]> buffers[2];
};

// Fills buffer `which` with the next bytes of the file (opening it first when needed); completes
// with how many were read, 0 at the end.
async::Future<std::size_t> readChunk(const Environment& environment, std::shared_ptr<ChunkSource> source, int which,
                                     std::string path) {
  return environment.run([&environment, source = std::move(source), which, path = std::move(path)] {
    if (!source->file.isOpen()) {
      source->file = environment.open(path, io::File::Mode::Read);
      source->size = source->file.size();
    }
    // Not zero-filled: each byte is read before it is looked at, and untouched pages of a small
    // file's buffer are never faulted in.
    if (!source->buffers[which]) source->buffers[which].reset(new std::uint8_t[source->chunkBytes]);
    std::uint8_t* data = source->buffers[which].get();
    std::size_t filled = 0;
    while (filled < source->chunkBytes) {
      const std::size_t n = source->file.read(data + filled, source->chunkBytes - filled);
      if (n == 0) break;
      filled += n;
    }
    return filled;
  });
}

}  // namespace

async::Future<Bytes> FrameIoHelper::readFile(const std::string& path) {
  return environment_->run([environment = environment_, path] { return environment->readWholeFile(path); });
}

async::Future<std::int64_t> FrameIoHelper::framesFromFile(const std::string& path, TypeRegistry& registry,
                                                            FrameSink sink) {
  const Environment& environment = *environment_;
  std::vector<FramePtr> frames;

  auto source = std::make_shared<ChunkSource>(chunkBytes_);
  // The start of a frame the last chunk cut off, and the file offset where it begins.
  std::vector<std::uint8_t> partial;
  std::int64_t position = 0;
  int current = 0;
  async::Future<std::size_t> next = readChunk(environment, source, current, path);
  for (;;) {
    const std::size_t filled = co_await next;
    if (filled == 0) break;
    std::span<const std::uint8_t> chunk(source->buffers[current].get(), filled);
    // The next read goes into the other buffer while this one is decoded.
    current ^= 1;
    next = readChunk(environment, source, current, path);

    if (!partial.empty()) {
      // Complete the frame that straddles the two chunks, then decode it on its own.
      std::size_t take = partial.size() < 4 ? std::min(4 - partial.size(), chunk.size()) : 0;
      partial.insert(partial.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
      chunk = chunk.subspan(take);
      if (partial.size() < 4) continue;
      const std::size_t length = FrameHelper::announcedLength(partial);
      if (position + static_cast<std::int64_t>(length) > source->size) break;  // cut off by the end
      take = std::min(length - std::min(length, partial.size()), chunk.size());
      partial.insert(partial.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(take));
      chunk = chunk.subspan(take);
      if (partial.size() < length) continue;
      const FrameHelper::Loaded whole = FrameHelper::loadFrames(partial, position, registry, frames);
      sink(frames);
      frames.clear();
      if (whole.consumed != partial.size()) break;  // damaged
      position += static_cast<std::int64_t>(partial.size());
      partial.clear();
    }

    const FrameHelper::Loaded loaded = FrameHelper::loadFrames(chunk, position, registry, frames);
    sink(frames);
    frames.clear();
    position += static_cast<std::int64_t>(loaded.consumed);
    if (loaded.damaged) break;
    partial.assign(chunk.begin() + static_cast<std::ptrdiff_t>(loaded.consumed), chunk.end());
    if (partial.size() >= 4 &&
        position + static_cast<std::int64_t>(FrameHelper::announcedLength(partial)) > source->size) {
      break;  // a frame longer than what is left of the file: the tail is cut off
    }
  }
  // No read may still run on the file once the load is over: the caller may cut it back.
  try {
    co_await next;
  } catch (...) {
    // Only a read past the damage can fail here; the load already has its answer.
  }
  co_return position == source->size ? -1 : position;
}

}  // namespace tessel
