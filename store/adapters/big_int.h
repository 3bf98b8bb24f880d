#pragma once
// BigInt: an integer of any size, held as its canonical decimal text (digits without leading
// zeros, a leading minus sign for negatives, never "-0"). The store only needs to carry such
// numbers faithfully, so there is no arithmetic.

#include <cstdint>
#include <string>
#include <string_view>

#include "store/object.h"

namespace tessel {

class BigInt final : public Object {
 public:
  // Accepts an optional sign followed by one or more decimal digits, nothing else (no spaces);
  // raises FormatError otherwise.
  static BigInt parse(std::string_view text);
  explicit BigInt(std::int64_t n);

  bool isNegative() const noexcept { return decimal_.front() == '-'; }
  // The canonical decimal text.
  const std::string& decimal() const noexcept { return decimal_; }

  bool equals(const Object& other) const override;
  std::size_t hash() const override;
  std::string toString() const override { return decimal_; }
  std::string typeName() const override { return "BigInt"; }

 private:
  explicit BigInt(std::string canonical) : decimal_(std::move(canonical)) {}
  std::string decimal_;
};

}  // namespace tessel
