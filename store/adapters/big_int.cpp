/*
 * Turns text or a 64-bit number into one canonical decimal string, on which equality and hashing
 * then rest.
 */
#include "store/adapters/big_int.h"

#include <functional>

#include "store/errors.h"

namespace tessel {

BigInt BigInt::parse(std::string_view text) {
  std::string_view digits = text;
  bool negative = false;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) {
    negative = digits.front() == '-';
    digits.remove_prefix(1);
  }
  if (digits.empty()) throw FormatError("Not an integer: \"" + std::string(text) + "\"");
  for (char c : digits) {
    if (c < '0' || c > '9') throw FormatError("Not an integer: \"" + std::string(text) + "\"");
  }
  // For "-000123" the first significant digit is at index 3, so the result is the sign plus "123".
  const auto firstSignificant = digits.find_first_not_of('0');
  // Zeros alone end here, before the sign is used, so "-000" becomes "0".
  if (firstSignificant == std::string_view::npos) return BigInt(std::string("0"));
  std::string canonical;
  canonical.reserve(digits.size() - firstSignificant + 1);
  if (negative) canonical.push_back('-');
  canonical.append(digits.substr(firstSignificant));
  return BigInt(std::move(canonical));
}

BigInt::BigInt(std::int64_t n) : decimal_(std::to_string(n)) {}

bool BigInt::equals(const Object& other) const {
  const auto* that = dynamic_cast<const BigInt*>(&other);
  // Comparing text is enough because a number has just one canonical form.
  return that && that->decimal_ == decimal_;
}

std::size_t BigInt::hash() const { return std::hash<std::string>{}(decimal_); }

}  // namespace tessel
