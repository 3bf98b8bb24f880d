#pragma once
// DateTime: an instant, in microseconds since 1970-01-01T00:00:00Z, shown either in UTC or in
// local time. Representable instants lie within 8,640,000,000,000,000 milliseconds (100,000,000
// days) of the epoch on either side; outside that range construction raises RangeError.
//
// DateTimeWithoutTZ is a DateTime that differs only in its type: values read under the
// timezone-less tag are of this type, so that they are written back under that tag.
//
// Two date-times are equal when they are the same instant and both are UTC or both local,
// whatever their type.

#include <cstdint>
#include <memory>
#include <string>

#include "store/object.h"

namespace tessel {

class DateTime : public Object {
 public:
  static constexpr std::int64_t kMaxMillisecondsSinceEpoch = 8'640'000'000'000'000;

  static std::shared_ptr<DateTime> fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc);
  static std::shared_ptr<DateTime> fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc);

  DateTime(std::int64_t microsecondsSinceEpoch, bool isUtc);

  std::int64_t microsecondsSinceEpoch() const noexcept { return us_; }
  // Whole milliseconds; the sub-millisecond part is dropped, truncating toward zero.
  std::int64_t millisecondsSinceEpoch() const noexcept { return us_ / 1000; }
  bool isUtc() const noexcept { return isUtc_; }

  bool equals(const Object& other) const override;
  std::size_t hash() const override;
  // "1970-01-01 00:00:01.000000Z" in UTC; local time without the Z.
  std::string toString() const override;
  std::string typeName() const override { return "DateTime"; }

 private:
  std::int64_t us_;
  bool isUtc_;
};

class DateTimeWithoutTZ final : public DateTime {
 public:
  using DateTime::DateTime;
  static std::shared_ptr<DateTimeWithoutTZ> fromMillisecondsSinceEpoch(std::int64_t ms);
  std::string typeName() const override { return "DateTimeWithoutTZ"; }
};

}  // namespace tessel
