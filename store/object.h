#pragma once
// Base of every value a box holds through a type adapter: records (such as the sentence record),
// date-times and big integers. Such values are shared objects with identity; the registry finds
// their adapter with the run-time type tests (exact type, or derived from the adapter's type).

#include <string>

namespace tessel {

class Object {
 public:
  virtual ~Object() = default;

  // Records compare by identity; value-like objects (date-times, big integers) override this.
  virtual bool equals(const Object& other) const { return this == &other; }
  virtual std::size_t hash() const;
  // The text form used in diagnostics.
  virtual std::string toString() const;
  // The type's name, used in the "Cannot write, unknown type" message.
  virtual std::string typeName() const;
};

}  // namespace tessel
