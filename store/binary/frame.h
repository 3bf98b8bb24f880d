#pragma once
// Frame: one change to one key of a box, as held in memory and as laid out in the box file.
//
// A value frame carries the key's new value; a deletion frame carries only the key. `length`
// (the frame's size in the box file) is absent until the frame has been written or read, and
// `offset` (its position in the file) is -1 until known. Once made, only the file backend
// changes a frame, and only its length and offset; that is why frames are shared objects.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "store/key.h"
#include "store/value.h"

namespace tessel {

class Frame {
 public:
  // A new value for a key.
  Frame(Key key, Value value) : key(std::move(key)), value(std::move(value)) {}

  // The removal of a key. (`deleted` is also the name of the flag, hence the name.)
  static Frame makeDeleted(Key key) {
    Frame f(std::move(key), Value());
    f.deleted = true;
    return f;
  }

  Key key;
  Value value;
  bool deleted = false;
  std::optional<std::uint32_t> length;
  std::int64_t offset = -1;

  // Equal keys, values, lengths and deletion flags; the offset is not compared.
  bool operator==(const Frame& other) const {
    return key == other.key && value == other.value && length == other.length && deleted == other.deleted;
  }
  std::size_t hash() const noexcept;

  // "Frame.deleted(key: K, length: L)" or "Frame(key: K, value: V, length: L, offset: O)";
  // an absent length reads null.
  std::string toString() const;
};

using FramePtr = std::shared_ptr<Frame>;

}  // namespace tessel
