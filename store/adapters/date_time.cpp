/*
 * Builds range-checked instants and turns them into text. The millisecond factories check before
 * scaling to microseconds, and the constructor checks the microsecond count again, so an instant
 * out of range never becomes an object. The time zone is consulted only when text is made; the
 * stored count stays relative to UTC.
 */
#include "store/adapters/date_time.h"

#include <cstdio>
#include <ctime>
#include <functional>

#include "store/errors.h"

namespace tessel {

namespace {

// 8.64e18, which still fits in a signed 64-bit integer (about 9.22e18).
constexpr std::int64_t kMaxMicroseconds = DateTime::kMaxMillisecondsSinceEpoch * 1000;

void requireMilliseconds(std::int64_t ms) {
  if (ms < -DateTime::kMaxMillisecondsSinceEpoch || ms > DateTime::kMaxMillisecondsSinceEpoch) {
    throw RangeError("Date-time out of range: " + std::to_string(ms) + " milliseconds since the epoch.");
  }
}

// Floor division, so that instants before the epoch fall in the right day and second.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The local time zone's offset from UTC at an instant, in seconds; 0 where the C library cannot
// say (far outside its time_t range).
std::int64_t localOffsetSeconds(std::int64_t secondsSinceEpoch) {
  const auto t = static_cast<std::time_t>(secondsSinceEpoch);
  // Where time_t is narrower than 64 bits, the cast may change the value; the offset is then taken
  // as 0.
  if (static_cast<std::int64_t>(t) != secondsSinceEpoch) return 0;
  std::tm local{};
  std::tm utc{};
#ifdef _WIN32
  if (localtime_s(&local, &t) != 0 || gmtime_s(&utc, &t) != 0) return 0;
#else
  if (!localtime_r(&t, &local) || !gmtime_r(&t, &utc)) return 0;
#endif
  // The two readings are at most a day apart; across a year boundary compare the years.
  const std::int64_t days = local.tm_year != utc.tm_year ? (local.tm_year > utc.tm_year ? 1 : -1)
                                                          : local.tm_yday - utc.tm_yday;
  // With local time 01:30 on the day after 23:30 UTC, days is 1 and the hours give 24 + 1 - 23 =
  // 2, so the offset is 7200 seconds.
  return ((days * 24 + local.tm_hour - utc.tm_hour) * 60 + local.tm_min - utc.tm_min) * 60 + local.tm_sec - utc.tm_sec;
}

}  // namespace

DateTime::DateTime(std::int64_t microsecondsSinceEpoch, bool isUtc) : us_(microsecondsSinceEpoch), isUtc_(isUtc) {
  if (us_ < -kMaxMicroseconds || us_ > kMaxMicroseconds) {
    throw RangeError("Date-time out of range: " + std::to_string(us_) + " microseconds since the epoch.");
  }
}

std::shared_ptr<DateTime> DateTime::fromMillisecondsSinceEpoch(std::int64_t ms, bool isUtc) {
  // Has to come before the multiplication, which could overflow for an unchecked count.
  requireMilliseconds(ms);
  return std::make_shared<DateTime>(ms * 1000, isUtc);
}

std::shared_ptr<DateTime> DateTime::fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc) {
  return std::make_shared<DateTime>(us, isUtc);
}

std::shared_ptr<DateTimeWithoutTZ> DateTimeWithoutTZ::fromMillisecondsSinceEpoch(std::int64_t ms) {
  requireMilliseconds(ms);
  return std::make_shared<DateTimeWithoutTZ>(ms * 1000, false);
}

bool DateTime::equals(const Object& other) const {
  const auto* that = dynamic_cast<const DateTime*>(&other);
  // The cast also succeeds for a DateTimeWithoutTZ, so the type does not matter. The hash leaves
  // it out too, as equal values need equal hashes.
  return that && that->us_ == us_ && that->isUtc_ == isUtc_;
}

std::size_t DateTime::hash() const { return std::hash<std::int64_t>{}(us_) ^ static_cast<std::size_t>(isUtc_); }

std::string DateTime::toString() const {
  // For -1 microsecond this gives second -1, leaving 999999 in micros, which is therefore never
  // negative.
  std::int64_t seconds = floorDiv(us_, 1'000'000);
  const std::int64_t micros = us_ - seconds * 1'000'000;
  if (!isUtc_) seconds += localOffsetSeconds(seconds);
  // Civil date from days since the epoch (proleptic Gregorian calendar).
  const std::int64_t days = floorDiv(seconds, 86400);
  const std::int64_t secondOfDay = seconds - days * 86400;
  // Counts days from 1 March of year 0, so that a leap day falls at the end of its counting year.
  // Day 11016 becomes 730484, which is era 4 and day of era 146096.
  const std::int64_t z = days + 719468;
  const std::int64_t era = floorDiv(z, 146097);
  const std::int64_t dayOfEra = z - era * 146097;
  // Takes the leap days out before dividing by 365. Day of era 146096 gives year 399, and then day
  // of year 365.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // Months count from March as 0, and five of them span 153 days. Day of year 365 gives mp 11 and
  // day 29, that is 29 February.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const std::int64_t day = dayOfYear - (153 * mp + 2) / 5 + 1;
  const std::int64_t month = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the next calendar year: 399 + 1600 + 1 = 2000.
  const std::int64_t year = yearOfEra + era * 400 + (month <= 2);
  char text[160];
  std::snprintf(text, sizeof text, "%s%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%06lld%s", year < 0 ? "-" : "",
                static_cast<long long>(year < 0 ? -year : year), static_cast<long long>(month),
                static_cast<long long>(day), static_cast<long long>(secondOfDay / 3600),
                static_cast<long long>(secondOfDay / 60 % 60), static_cast<long long>(secondOfDay % 60),
                static_cast<long long>(micros), isUtc_ ? "Z" : "");
  return text;
}

}  // namespace tessel
