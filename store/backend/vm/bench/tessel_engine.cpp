// Tessel in the store benchmark, used as the application uses it: one store on the UI loop,
// every write awaited by a coroutine before the next one starts.
#include <chrono>
#include <memory>
#include <tuple>
#include <utility>

#include "async/event_loop.h"
#include "async/future.h"
#include "async/offload.h"
#include "async/run_until.h"
#include "store/backend/vm/backend_manager.h"
#include "store/backend/vm/bench/engine.h"
#include "store/binary/binary_writer_impl.h"
#include "store/io/file.h"
#include "store/tessel.h"

namespace tessel::bench {
namespace {

async::Future<void> putOneByOne(Box* box, const std::vector<Entry>* entries) {
  for (const auto& [key, value] : *entries) {
    // Named, not awaited inline: the arguments must not be temporaries of an await.
    const async::Future<void> put = box->put(Key(key), Value::bytes(Bytes(value.begin(), value.end())));
    co_await put;
  }
}

// Every put issued at once, then all awaited: their frames share writes (group commit).
async::Future<void> putPipelined(Box* box, const std::vector<Entry>* entries) {
  std::vector<async::Future<void>> puts;
  puts.reserve(entries->size());
  for (const auto& [key, value] : *entries) puts.push_back(box->put(Key(key), Value::bytes(Bytes(value.begin(), value.end()))));
  for (const async::Future<void>& put : puts) co_await put;
}

async::Future<void> writeEach(io::File* file, std::size_t count, const Bytes* frame) {
  for (std::size_t i = 0; i < count; ++i) {
    const async::Future<void> written = async::offload([file, frame] { file->writeAll(frame->data(), frame->size()); });
    co_await written;
  }
}

std::vector<std::pair<Key, Value>> batchOf(const std::vector<Entry>& entries, std::size_t from, std::size_t to) {
  std::vector<std::pair<Key, Value>> batch;
  batch.reserve(to - from);
  for (std::size_t j = from; j < to; ++j) {
    const auto& [key, value] = entries[j];
    batch.emplace_back(std::piecewise_construct, std::forward_as_tuple(static_cast<long long>(key)),
                       std::forward_as_tuple(Value::bytes(Bytes(value.begin(), value.end()))));
  }
  return batch;
}

async::Future<void> putInBatches(Box* box, const std::vector<Entry>* entries, std::size_t batchSize) {
  for (std::size_t i = 0; i < entries->size(); i += batchSize) {
    const async::Future<void> put = box->putAll(batchOf(*entries, i, std::min(entries->size(), i + batchSize)));
    co_await put;
  }
}

class TesselEngine final : public Engine {
 public:
  std::string name() const override { return "Tessel"; }

  void open(const std::string& dir) override {
    store_ = std::make_unique<TesselImpl>([] { return std::make_shared<BackendManager>(BackendManager::select()); });
    store_->init(dir);
    const async::Future<std::shared_ptr<Box>> opening = store_->openBox("bench");
    box_ = async::runUntil(loop_, opening);
  }
  void close() override {
    box_.reset();
    if (store_) {
      const async::Future<void> done = store_->close();
      async::runUntil(loop_, done);
    }
    store_.reset();
  }
  void putEach(const std::vector<Entry>& entries) override {
    const async::Future<void> done = putOneByOne(box_.get(), &entries);
    async::runUntil(loop_, done);
  }
  void putPipelined(const std::vector<Entry>& entries) override {
    const async::Future<void> done = tessel::bench::putPipelined(box_.get(), &entries);
    async::runUntil(loop_, done);
  }
  void putBatches(const std::vector<Entry>& entries, std::size_t batchSize) override {
    const async::Future<void> done = putInBatches(box_.get(), &entries, batchSize);
    async::runUntil(loop_, done);
  }
  std::size_t getEach(const std::vector<std::uint32_t>& keys) override {
    std::size_t total = 0;
    for (std::uint32_t k : keys) {
      const Value v = box_->get(Key(k));
      if (!v.isNull()) total += v.asBytes().size();
    }
    return total;
  }
  void compact() override {
    const async::Future<void> done = box_->compact();
    async::runUntil(loop_, done);
  }

  // Written as frames straight into the box file: through the box, its compaction strategy
  // would compact long before half the file were dead.
  void writeTwice(const std::string& dir, const std::vector<Entry>& entries) override {
    TypeRegistryImpl registry;
    BinaryWriterImpl writer(registry);
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& [key, value] : entries) writer.writeFrame(Frame(Key(key), Value::bytes(Bytes(value.begin(), value.end()))));
    }
    io::File file = io::File::open(dir + BackendManager::select().separator() + "bench.tessel", io::File::Mode::WriteTruncate);
    file.writeAll(writer.toBytes().data(), writer.toBytes().size());
    file.close();
  }

 private:
  async::EventLoop loop_;
  std::unique_ptr<TesselImpl> store_;
  std::shared_ptr<Box> box_;
};

}  // namespace

double writeAndHandOverSeconds(const std::string& dir, std::size_t count, std::size_t bytes) {
  async::EventLoop loop;
  io::File file = io::File::open(dir + BackendManager::select().separator() + "floor.bin", io::File::Mode::Append);
  const Bytes frame(bytes, 0x5A);
  const auto start = std::chrono::steady_clock::now();
  // Started from a task of this loop, so that the hand-overs come back to it rather than to a
  // loop that was current on this thread before.
  async::Promise<void> finished;
  const async::Future<void> all = finished.future();
  loop.post([&] {
    writeEach(&file, count, &frame).subscribe(loop.ref(), [&finished](const async::Future<void>&) { finished.setValue(); });
  });
  async::runUntil(loop, all);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  file.close();
  return took.count();
}

std::unique_ptr<Engine> makeTesselEngine() { return std::make_unique<TesselEngine>(); }

}  // namespace tessel::bench
