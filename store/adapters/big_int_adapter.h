#pragma once
// BigIntAdapter (tag 17), registered internally by the store: the decimal text's length as one
// byte, then the text without a count. A text that does not parse raises FormatError on read; a
// number of more than 255 characters cannot be stored and raises ArgumentError on write.

#include "store/adapters/big_int.h"
#include "store/registry/type_adapter.h"

namespace tessel {

class BigIntAdapter final : public TypeAdapter<BigInt> {
 public:
  int typeId() const override { return 17; }
  Value read(BinaryReader& reader) override;
  using TypeAdapter<BigInt>::write;
  void write(BinaryWriter& writer, const BigInt& value) override;
};

}  // namespace tessel
