#include <gtest/gtest.h>

#include <numeric>
#include <string>

#include "async/event_loop.h"
#include "async/future.h"
#include "store/io/buffered_file_reader.h"
#include "store/io/buffered_file_writer.h"
#include "store/io/file.h"
#include "store/io/test_directory.h"

namespace tessel {
namespace {

// Runs the loop, which hands offloaded results back, until the future completes.
template <class T>
decltype(auto) wait(async::EventLoop& loop, const async::Future<T>& f) {
  while (!f.isReady()) loop.runUntilIdle();
  return f.get();
}

Bytes pattern(std::size_t n) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

TEST(BufferedFileReader, LoadsSkipsAndGrowsExactlyAsAsked) {
  async::EventLoop loop;
  Environment environment;
  io::TestDirectory dir;
  const std::string path = dir.file("f");
  const Bytes content = pattern(200000);
  {
    io::File f = io::File::open(path, io::File::Mode::WriteTruncate);
    f.writeAll(content.data(), content.size());
    f.close();
  }
  io::File file = io::File::open(path, io::File::Mode::Read);
  BufferedFileReader reader(environment, file);
  EXPECT_EQ(reader.capacity(), 64000u);
  EXPECT_EQ(wait(loop, reader.loadBytes(10)), 64000u) << "one read fills the whole buffer";
  EXPECT_EQ(reader.offset(), 0);
  reader.skip(63990);
  EXPECT_EQ(reader.offset(), 63990);
  // Ten bytes remain; asking for 100 moves them to the front and refills behind them.
  EXPECT_EQ(wait(loop, reader.loadBytes(100)), 64000u);
  auto v = reader.view(100);
  EXPECT_TRUE(std::equal(v.begin(), v.end(), content.begin() + 63990));
  EXPECT_EQ(reader.offset(), 64090);
  // A request larger than the buffer replaces it with one of exactly that size.
  EXPECT_EQ(wait(loop, reader.loadBytes(100000)), 100000u);
  EXPECT_EQ(reader.capacity(), 100000u);
  auto big = reader.view(100000);
  EXPECT_TRUE(std::equal(big.begin(), big.end(), content.begin() + 64090));
  // At the end of the file fewer bytes than asked are available.
  EXPECT_EQ(wait(loop, reader.loadBytes(50000)), 200000u - 164090u);
  EXPECT_EQ(reader.remaining(), 35910u);
  EXPECT_THROW(reader.skip(35911), std::out_of_range);
}

// Passing over a run longer than the buffer reads none of it and keeps the buffer as it was; the
// bytes behind the run are the file's own, and a run past the end shows as a short load.
TEST(BufferedFileReader, SkipsAheadWithoutReadingOrGrowing) {
  async::EventLoop loop;
  Environment environment;
  io::TestDirectory dir;
  const std::string path = dir.file("f");
  const Bytes content = pattern(1000000);
  {
    io::File f = io::File::open(path, io::File::Mode::WriteTruncate);
    f.writeAll(content.data(), content.size());
    f.close();
  }
  io::File file = io::File::open(path, io::File::Mode::Read);
  file.seek(1000);
  BufferedFileReader reader(environment, file, BufferedFileReader::kDefaultBufferSize, 1000);
  EXPECT_EQ(wait(loop, reader.loadBytes(10)), 64000u);
  wait(loop, reader.skipAhead(20));
  EXPECT_EQ(reader.offset(), 20);
  EXPECT_EQ(reader.remaining(), 63980u) << "a skip within the loaded bytes reads nothing";
  wait(loop, reader.skipAhead(700000));
  EXPECT_EQ(reader.offset(), 700020);
  EXPECT_EQ(reader.remaining(), 0u);
  EXPECT_EQ(reader.capacity(), 64000u) << "the run was not loaded";
  EXPECT_EQ(wait(loop, reader.loadBytes(16)), 64000u);
  auto v = reader.view(16);
  EXPECT_TRUE(std::equal(v.begin(), v.end(), content.begin() + 701020));
  wait(loop, reader.skipAhead(400000));
  EXPECT_EQ(wait(loop, reader.loadBytes(1)), 0u) << "past the end of the file";
}

TEST(BufferedFileWriter, WritesBlocksOfAtLeast64000BytesAndTheRestOnFlush) {
  async::EventLoop loop;
  Environment environment;
  io::TestDirectory dir;
  const std::string path = dir.file("f");
  io::File file = io::File::open(path, io::File::Mode::WriteTruncate);
  BufferedFileWriter writer(environment, file);
  const Bytes content = pattern(150000);
  std::size_t written = 0;
  const std::size_t chunks[] = {30000, 30000, 5000, 70000, 15000};
  const std::int64_t fileSizeAfter[] = {0, 0, 65000, 135000, 135000};
  for (std::size_t i = 0; i < std::size(chunks); ++i) {
    wait(loop, writer.write(std::span(content.data() + written, chunks[i])));
    written += chunks[i];
    EXPECT_EQ(file.size(), fileSizeAfter[i]) << "after chunk " << i;
  }
  EXPECT_EQ(writer.buffered(), 15000u);
  wait(loop, writer.flush());
  wait(loop, writer.flush());
  file.close();
  EXPECT_EQ(io::readWholeFile(path), content);
}

}  // namespace
}  // namespace tessel
