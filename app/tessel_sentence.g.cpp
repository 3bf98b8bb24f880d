/*
 * Turns a sentence record into numbered, tagged fields and back. Writing sends the five values in
 * number order. Reading first collects whatever arrives into one slot per number, and only after
 * the announced count is used up are the slots checked and a record built, so a bad field never
 * yields a half-filled record.
 */
#include "app/tessel_sentence.g.h"

#include <array>
#include <optional>
#include <typeinfo>

#include "store/errors.h"

namespace lirra {

namespace {

// Also the count byte written and the bound for accepted numbers. The order of kFieldNames, of the
// values in write and of the slots used in read must agree.
constexpr int kFieldCount = 5;
constexpr std::array<const char*, kFieldCount> kFieldNames = {"id", "name", "value", "level", "pronounce"};

// Gives the slot's value once its kind is confirmed. An empty slot is reported as "Null"; the
// wanted name knows only Int and String.
const tessel::Value& field(const std::array<std::optional<tessel::Value>, kFieldCount>& fields, int number,
                           tessel::Value::Kind kind) {
  const auto& held = fields[static_cast<std::size_t>(number)];
  const char* wanted = kind == tessel::Value::Kind::Int ? "int" : "String";
  if (!held || held->kind() != kind) {
    throw tessel::TypeError(std::string("SentenceModel field ") + std::to_string(number) + " (" +
                            kFieldNames[static_cast<std::size_t>(number)] + "): type '" +
                            (held ? held->typeName() : "Null") + "' is not a subtype of type '" + wanted + "'");
  }
  return *held;
}

}  // namespace

tessel::Value SentenceModelAdapter::read(tessel::BinaryReader& reader) {
  const int count = reader.readByte();
  std::array<std::optional<tessel::Value>, kFieldCount> fields;
  for (int i = 0; i < count; ++i) {
    const int number = reader.readByte();
    tessel::Value value = reader.read();
    // The value has been read even when its number is unknown, which leaves the reader at the next
    // field number.
    if (number < kFieldCount) fields[static_cast<std::size_t>(number)] = std::move(value);
  }
  using Kind = tessel::Value::Kind;
  auto record = std::make_shared<SentenceModel>(
      field(fields, 0, Kind::Int).asInt(), field(fields, 1, Kind::String).asString(),
      field(fields, 2, Kind::String).asString(), field(fields, 3, Kind::Int).asInt(),
      field(fields, 4, Kind::String).asString());
  return tessel::Value(std::shared_ptr<tessel::Object>(std::move(record)));
}

void SentenceModelAdapter::write(tessel::BinaryWriter& writer, const SentenceModel& record) {
  // Read every field first, so that an unset one fails before anything is appended.
  const tessel::Value values[kFieldCount] = {record.id(), record.name(), record.value(), record.level(),
                                             record.pronounce()};
  writer.writeByte(kFieldCount);
  for (int number = 0; number < kFieldCount; ++number) {
    writer.writeByte(number);
    writer.write(values[number]);
  }
}

bool SentenceModelAdapter::equals(const tessel::TypeAdapterBase& other) const {
  // typeid looks at the dynamic type, so another adapter class with the same type id is not equal.
  return this == &other || typeid(other) == typeid(*this);
}

}  // namespace lirra
