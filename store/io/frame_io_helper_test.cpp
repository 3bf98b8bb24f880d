#include "store/io/frame_io_helper.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "async/event_loop.h"
#include "store/binary/binary_writer_impl.h"
#include "store/binary/frame_helper.h"
#include "store/box/keystore.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"
#include "async/run_until.h"
#include "store/registry/type_registry_impl.h"

namespace tessel {
namespace {

// What a load left: the answer (or the failure), every frame in key order with its offset, and
// the dead-frame count.
struct Outcome {
  std::optional<std::int64_t> damagedAt;  // empty when the load failed
  std::vector<std::string> frames;
  std::size_t deadFrames = 0;
  bool operator==(const Outcome&) const = default;
};

Outcome describe(std::optional<std::int64_t> damagedAt, const Keystore& keystore) {
  Outcome outcome{damagedAt, {}, keystore.deletedEntries()};
  for (const FramePtr& frame : keystore.frames()) outcome.frames.push_back(frame->toString());
  return outcome;
}

Outcome loadInOnePiece(const Bytes& bytes, TypeRegistry& registry) {
  Keystore keystore;
  std::vector<FramePtr> frames;
  std::optional<std::int64_t> damagedAt;
  try {
    damagedAt = FrameHelper::framesFromBytes(bytes, registry, frames);
  } catch (const std::exception&) {
  }
  for (const FramePtr& frame : frames) keystore.load(frame);
  return describe(damagedAt, keystore);
}

Outcome loadFromFile(const std::string& path, std::size_t chunkBytes, TypeRegistry& registry) {
  async::EventLoop loop;
  Environment environment;
  Keystore keystore;
  FrameIoHelper helper(environment, chunkBytes);
  std::optional<std::int64_t> damagedAt;
  try {
    damagedAt = async::runUntil(loop, helper.framesFromFile(path, registry, [&keystore](std::vector<FramePtr>& frames) {
      for (const FramePtr& frame : frames) keystore.load(frame);
    }));
  } catch (const std::exception&) {
  }
  return describe(damagedAt, keystore);
}

// Frames of every shape a chunk boundary can cut: tiny and empty values, deletions, string
// keys, and values longer than several chunks.
Bytes boxImage(TypeRegistry& registry) {
  std::mt19937 random(3);
  BinaryWriterImpl writer(registry);
  for (int i = 0; i < 60; ++i) {
    const Key key = i % 4 == 0 ? Key("k" + std::to_string(i % 9)) : Key(i % 13);
    if (i % 7 == 3) {
      writer.writeFrame(Frame::makeDeleted(key));
      continue;
    }
    Bytes value(i % 10 == 9 ? 700 : random() % 40);
    for (auto& b : value) b = static_cast<std::uint8_t>(random());
    writer.writeFrame(Frame(key, Value::bytes(std::move(value))));
  }
  const auto bytes = writer.toBytes();
  return Bytes(bytes.begin(), bytes.end());
}

void writeFile(const std::string& path, const Bytes& bytes) {
  io::File file = io::File::open(path, io::File::Mode::WriteTruncate);
  file.writeAll(bytes.data(), bytes.size());
  file.close();
}

// Reading the file piece by piece must give exactly what decoding it in one piece gives, wherever
// the pieces end: for the whole file, for every cut of it, and for damage anywhere in it.
TEST(FrameIoHelper, LoadingInPiecesMatchesLoadingInOnePiece) {
  TypeRegistryImpl registry;
  io::TestDirectory dir;
  const std::string path = dir.file("box.tessel");
  const Bytes image = boxImage(registry);
  ASSERT_GT(image.size(), 3000u);

  std::vector<Bytes> variants{image, Bytes{}};
  for (std::size_t cut = 1; cut < image.size(); cut += 97) variants.emplace_back(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(cut));
  for (std::size_t at = 0; at < image.size(); at += 89) {
    Bytes flipped = image;
    flipped[at] ^= static_cast<std::uint8_t>(1u << (at % 8));
    variants.push_back(std::move(flipped));
  }

  for (const Bytes& bytes : variants) {
    writeFile(path, bytes);
    const Outcome expected = loadInOnePiece(bytes, registry);
    for (std::size_t chunk : {std::size_t{5}, std::size_t{64}, std::size_t{701}, FrameIoHelper::kDefaultChunkBytes}) {
      ASSERT_EQ(loadFromFile(path, chunk, registry), expected) << bytes.size() << " bytes, chunks of " << chunk;
    }
  }
  EXPECT_EQ(loadInOnePiece(image, registry).damagedAt, -1);
}

TEST(FrameIoHelper, AMissingFileFailsTheLoad) {
  TypeRegistryImpl registry;
  io::TestDirectory dir;
  async::EventLoop loop;
  Environment environment;
  FrameIoHelper helper(environment);
  EXPECT_THROW(async::runUntil(loop, helper.framesFromFile(dir.file("absent.tessel"), registry, [](std::vector<FramePtr>&) {})),
               std::system_error);
}

}  // namespace
}  // namespace tessel
