/*
 * Converts date-times to and from whole milliseconds, reading fields in the order they were
 * written.
 */
#include "store/adapters/date_time_adapter.h"

namespace tessel {

Value DateTimeWithTimezoneAdapter::read(BinaryReader& reader) {
  const std::int64_t ms = reader.readInt();
  const bool isUtc = reader.readBool();
  return Value(std::shared_ptr<Object>(DateTime::fromMillisecondsSinceEpoch(ms, isUtc)));
}

void DateTimeWithTimezoneAdapter::write(BinaryWriter& writer, const DateTime& value) {
  // Anything finer than a millisecond is lost, toward zero: -1500 microseconds is stored as -1.
  writer.writeInt(value.millisecondsSinceEpoch());
  writer.writeBool(value.isUtc());
}

Value DateTimeAdapter::read(BinaryReader& reader) {
  // The factory makes the value local, since no UTC flag is stored.
  return Value(std::shared_ptr<Object>(DateTimeWithoutTZ::fromMillisecondsSinceEpoch(reader.readInt())));
}

void DateTimeAdapter::write(BinaryWriter& writer, const DateTimeWithoutTZ& value) {
  writer.writeInt(value.millisecondsSinceEpoch());
}

}  // namespace tessel
