/*
 * Stores a big integer as length-prefixed decimal text and parses that text again on reading.
 */
#include "store/adapters/big_int_adapter.h"

#include "store/errors.h"

namespace tessel {

Value BigIntAdapter::read(BinaryReader& reader) {
  const std::uint8_t length = reader.readByte();
  return Value(std::shared_ptr<Object>(std::make_shared<BigInt>(BigInt::parse(reader.readString(length)))));
}

void BigIntAdapter::write(BinaryWriter& writer, const BigInt& value) {
  const std::string& text = value.decimal();
  // Checked before the first byte goes out, so a refused number leaves nothing half written. A
  // minus sign counts towards the 255.
  if (text.size() > 255) {
    throw ArgumentError("Cannot write a BigInt of " + std::to_string(text.size()) + " characters: at most 255 fit.");
  }
  writer.writeByte(static_cast<int>(text.size()));
  writer.writeString(text, false);
}

}  // namespace tessel
