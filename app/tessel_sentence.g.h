#pragma once
// SentenceModelAdapter: stores a SentenceModel in a box file (type id 0, so the tag 32).
//
// Layout after the tag: the field count (5), then for fields 0 to 4 in order the field number
// and the field as a tagged value: id and level as integers, name, value and pronounce as
// strings. Reading accepts any count and order: a repeated field keeps its last value and
// numbers above 4 are skipped; a field of 0 to 4 that is missing or of the wrong kind raises
// tessel::TypeError, and running out of bytes raises tessel::RangeError
// "Not enough bytes available.".

#include "app/tessel_sentence.h"
#include "store/registry/type_adapter.h"

namespace lirra {

class SentenceModelAdapter final : public tessel::TypeAdapter<SentenceModel> {
 public:
  static constexpr int kTypeId = 0;

  int typeId() const override { return kTypeId; }
  tessel::Value read(tessel::BinaryReader& reader) override;
  using tessel::TypeAdapter<SentenceModel>::write;
  // Needs all five fields set (std::logic_error otherwise).
  void write(tessel::BinaryWriter& writer, const SentenceModel& record) override;

  // Any two sentence adapters are interchangeable.
  bool equals(const tessel::TypeAdapterBase& other) const override;
};

}  // namespace lirra
