// BinaryReaderImpl::read on arbitrary bytes.
#include "store/binary/binary_reader_impl.h"
#include "store/binary/binary_writer_impl.h"
#include "store/fuzz/fuzz_support.h"

using namespace tessel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Value value;
  if (!fuzz::decodes([&] {
        BinaryReaderImpl reader(data, size, fuzz::registry());
        value = reader.read();
      })) {
    return 0;
  }
  BinaryWriterImpl once(fuzz::registry());
  once.write(value);
  // The input may carry bytes after the value, so the first encoding, not the input, is the base
  // of the comparison.
  const Bytes encoded(once.toBytes().begin(), once.toBytes().end());
  BinaryReaderImpl reader(encoded.data(), encoded.size(), fuzz::registry());
  // Runs outside decodes(), so an exception here counts as a crash: what the writer produced has
  // to be readable.
  const Value again = reader.read();
  if (reader.availableBytes() != 0) std::abort();
  BinaryWriterImpl twice(fuzz::registry());
  twice.write(again);
  fuzz::requireSame(encoded, twice.toBytes(), "value");
  return 0;
}
