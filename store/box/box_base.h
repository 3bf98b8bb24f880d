#pragma once
// BoxBase and Box: a named, open key-value collection, as its users see it.
//
// Reads answer at once from memory. Writes change memory before they return and complete later,
// once the backend has stored them; a write whose storing fails is taken back out of memory and
// its completion fails with the backend's error. Writes of one box complete in request order. A
// write's outcome is its own batch's: a compaction that its storing starts runs on its own and
// never fails it, and once a write's batch is stored, closing the box does not fail it either.
//
// Integers are stored as doubles: those above 2^53 in magnitude are read back (from the box file,
// after the next open) rounded to the nearest double, while memory answers the value as it was
// put until then.
//
// Keys are integers from 0 to 4294967295 or strings of at most 255 UTF-8 bytes. Names are
// lower-cased. Once closed, `get` and `length` raise TesselError "Box has already been closed."
// and the completion of every write and of `compact` fails with it.
//
// `delete` is a C++ keyword: the single-key removal is `delete_`.

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "async/future.h"
#include "store/key.h"
#include "store/value.h"

namespace tessel {

class BoxBase {
 public:
  virtual ~BoxBase() = default;

  // The lower-cased name.
  virtual const std::string& name() const = 0;
  // The type of value the box was opened for: "dynamic" (any value) for every box here.
  virtual const std::string& valueType() const = 0;
  virtual bool isOpen() const = 0;

  // The number of keys.
  virtual std::size_t length() const = 0;

  // Store one value, or several in the order given. A key or value that cannot be stored (a key
  // out of range, text that is not UTF-8, values nested deeper than a reader takes back) fails
  // the completion before anything changes.
  virtual async::Future<void> put(Key key, Value value) = 0;
  virtual async::Future<void> putAll(std::vector<std::pair<Key, Value>> entries) = 0;

  // Remove keys; absent keys are skipped, and removing only absent keys stores nothing.
  virtual async::Future<void> delete_(Key key) = 0;
  virtual async::Future<void> deleteAll(std::vector<Key> keys) = 0;

  // Rewrites the stored box without dead frames.
  virtual async::Future<void> compact() = 0;

  // Completes once every write requested before it has been stored and the box's files are
  // released. A second close completes at once.
  virtual async::Future<void> close() = 0;
};

class Box : public virtual BoxBase {
 public:
  // The value stored under `key`, or `defaultValue` when there is none. A key stored with a null
  // value gives null, not the default.
  virtual Value get(const Key& key, const Value& defaultValue = Value()) const = 0;
};

}  // namespace tessel
