#pragma once
// SentenceModel: one sentence of a grade as the drill keeps it in the store: its number, its two
// sides, its learning mark and its pronunciation line.
//
// A new record has all five fields unset; the import and the store's adapter set them all.
// Reading an unset field is a programming error and throws std::logic_error. Records are shared
// objects compared by identity: the lists of the drill hold the very objects their box holds. A
// changed `level` is written as a copy put under the record's `id`, so that a write that fails
// leaves the object the box takes back unchanged.

#include <cstdint>
#include <optional>
#include <string>

#include "store/object.h"

namespace lirra {

class SentenceModel final : public tessel::Object {
 public:
  SentenceModel() = default;
  SentenceModel(std::int64_t id, std::string name, std::string value, std::int64_t level, std::string pronounce);

  // Field 0: the n of the asset file n.txt, and the record's key in its grade's box.
  std::int64_t id() const;
  // Field 1: the first side.
  const std::string& name() const;
  // Field 2: the second side.
  const std::string& value() const;
  // Field 3: 0 = not yet remembered, 1 = remembered.
  std::int64_t level() const;
  // Field 4: the pronunciation line, "" when there is none.
  const std::string& pronounce() const;

  void setId(std::int64_t id) { id_ = id; }
  void setName(std::string name) { name_ = std::move(name); }
  void setValue(std::string value) { value_ = std::move(value); }
  void setLevel(std::int64_t level) { level_ = level; }
  void setPronounce(std::string pronounce) { pronounce_ = std::move(pronounce); }

  std::string typeName() const override { return "SentenceModel"; }

 private:
  std::optional<std::int64_t> id_;
  std::optional<std::string> name_;
  std::optional<std::string> value_;
  std::optional<std::int64_t> level_;
  std::optional<std::string> pronounce_;
};

}  // namespace lirra
