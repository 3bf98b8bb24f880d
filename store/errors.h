#pragma once
// The errors the store raises. Messages are part of the store's contract and are matched
// word for word by callers and tests.

#include <stdexcept>
#include <string>

namespace tessel {

// Misuse of the store and undecodable data. what() is "TesselError: " followed by the message.
class TesselError : public std::runtime_error {
 public:
  explicit TesselError(const std::string& message);
  const std::string& message() const noexcept { return message_; }

 private:
  std::string message_;
};

// Reading past the end of the available bytes, or a number outside its representable range.
class RangeError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

// A value of the wrong kind where another was required.
class TypeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text or bytes that do not have the required form (malformed UTF-8, an unparsable number).
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An argument that is not allowed (a null key, a key outside the storable range).
class ArgumentError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// The message every reader raises when it runs out of bytes.
inline constexpr const char* kNotEnoughBytes = "Not enough bytes available.";

}  // namespace tessel
