#pragma once
// The built-in date-time adapters, registered internally by the store:
//  - DateTimeWithTimezoneAdapter (tag 18) for every DateTime: the whole milliseconds since the
//    epoch (writeInt), then whether it is UTC (writeBool); read back as a DateTime.
//  - DateTimeAdapter (tag 16) for DateTimeWithoutTZ: the whole milliseconds only; read back as a
//    DateTimeWithoutTZ in local time.
// A millisecond count beyond 8,640,000,000,000,000 either side of the epoch raises RangeError.

#include "store/adapters/date_time.h"
#include "store/registry/type_adapter.h"

namespace tessel {

class DateTimeWithTimezoneAdapter final : public TypeAdapter<DateTime> {
 public:
  int typeId() const override { return 18; }
  Value read(BinaryReader& reader) override;
  using TypeAdapter<DateTime>::write;
  void write(BinaryWriter& writer, const DateTime& value) override;
};

class DateTimeAdapter final : public TypeAdapter<DateTimeWithoutTZ> {
 public:
  int typeId() const override { return 16; }
  Value read(BinaryReader& reader) override;
  using TypeAdapter<DateTimeWithoutTZ>::write;
  void write(BinaryWriter& writer, const DateTimeWithoutTZ& value) override;
};

}  // namespace tessel
