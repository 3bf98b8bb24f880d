// SentenceModelAdapter::read on an arbitrary payload (the bytes after the record's tag).
#include "app/tessel_sentence.g.h"
#include "store/binary/binary_reader_impl.h"
#include "store/binary/binary_writer_impl.h"
#include "store/fuzz/fuzz_support.h"

using namespace tessel;

namespace {

// The registry of the program's store: the built-in adapters and the sentence record's.
TypeRegistryImpl& registry() {
  static TypeRegistryImpl* instance = [] {
    TypeRegistryImpl* r = &fuzz::registry();
    r->registerAdapter<lirra::SentenceModel>(std::make_shared<lirra::SentenceModelAdapter>());
    return r;
  }();
  return *instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lirra::SentenceModelAdapter adapter;
  Value value;
  if (!fuzz::decodes([&] {
        BinaryReaderImpl reader(data, size, registry());
        value = adapter.read(reader);
      })) {
    return 0;
  }
  const auto record = value.as<lirra::SentenceModel>();
  if (!record) std::abort();

  // A record that was read has every field set, so it can be written, and reads back the same.
  BinaryWriterImpl writer(registry());
  adapter.write(writer, *record);
  const auto bytes = writer.toBytes();
  BinaryReaderImpl reader(bytes.data(), bytes.size(), registry());
  const auto back = adapter.read(reader).as<lirra::SentenceModel>();
  if (reader.availableBytes() != 0 || back->id() != record->id() || back->name() != record->name() ||
      back->value() != record->value() || back->level() != record->level() ||
      back->pronounce() != record->pronounce()) {
    std::abort();
  }
  return 0;
}
