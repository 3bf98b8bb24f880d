/*
 * Tests the adapter table through its two lookups, and the type check an adapter makes before
 * writing. Small object types and adapters that write nothing stand in for real records, so a
 * result depends only on ids, entry order and the inheritance between the types. Each registry
 * test builds its own registry, so ids can be reused from test to test.
 */
#include "store/registry/type_registry_impl.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tessel {
namespace {

// Puppy derives from Dog and Dog from Animal, so one value can match several entries; Stone shares
// only Object with them.
struct Animal : Object {};
struct Dog : Animal {};
struct Puppy : Dog {};
struct Stone : Object {};

// An adapter that writes nothing and reads back a fresh T; only its identity matters here.
template <class T>
class NamedAdapter : public TypeAdapter<T> {
 public:
  explicit NamedAdapter(int id) : id_(id) {}
  int typeId() const override { return id_; }
  Value read(BinaryReader&) override { return Value(std::shared_ptr<Object>(std::make_shared<T>())); }
  using TypeAdapter<T>::write;
  // Overriding this overload hides the base overload that takes a Value, which is why the using
  // declaration above brings the inherited ones back.
  void write(BinaryWriter&, const T&) override {}

 private:
  int id_;
};

template <class T>
std::shared_ptr<TypeAdapter<T>> adapter(int id) {
  return std::make_shared<NamedAdapter<T>>(id);
}

template <class T>
Value valueOf() {
  // The pointer is converted to Object, but the object keeps its dynamic type T, which is what the
  // registry's type tests look at.
  return Value(std::shared_ptr<Object>(std::make_shared<T>()));
}

// Returns the message of a TesselError, or a fixed text when nothing is thrown, so that a
// registration wrongly accepted shows up as a mismatch. Other exceptions pass through and fail the
// test.
std::string registrationError(const std::function<void()>& registration) {
  try {
    registration();
  } catch (const TesselError& e) {
    return e.message();
  }
  return "(no error)";
}

TEST(TypeRegistryImpl, ProgramIdsAreShiftedBy32AndBounded) {
  TypeRegistryImpl registry;
  auto first = adapter<Dog>(0);
  registry.registerAdapter<Dog>(first);
  registry.registerAdapter<Stone>(adapter<Stone>(223));

  // The lowest program id, 0, lands on tag 32 and the highest, 223, on tag 255. Tag 0 stays empty
  // because of the shift, and 256 and -1 lie outside the table, so they give nullptr.
  ASSERT_NE(registry.findAdapterForTypeId(32), nullptr);
  EXPECT_EQ(&registry.findAdapterForTypeId(32)->adapter(), first.get());
  EXPECT_EQ(registry.findAdapterForTypeId(255)->typeId(), 255);
  EXPECT_EQ(registry.findAdapterForTypeId(0), nullptr);
  EXPECT_EQ(registry.findAdapterForTypeId(256), nullptr);
  EXPECT_EQ(registry.findAdapterForTypeId(-1), nullptr);
}

TEST(TypeRegistryImpl, RejectedRegistrationsLeaveTheTableUnchanged) {
  TypeRegistryImpl registry;
  auto first = adapter<Dog>(0);
  registry.registerAdapter<Dog>(first);

  const struct {
    int typeId;
    std::string message;
  } cases[] = {
      {224, "TypeId 224 not allowed."},
      {-1, "TypeId -1 not allowed."},
      {0, "There is already a TypeAdapter for typeId 0."},
  };
  for (const auto& c : cases) {
    // Each case fails before the table is touched: 224 and -1 are out of range, and 0 maps to tag
    // 32, which the Dog adapter holds.
    EXPECT_EQ(registrationError([&] { registry.registerAdapter<Stone>(adapter<Stone>(c.typeId)); }), c.message);
  }
  // The refused duplicate must not have replaced the Dog entry, and no Stone entry may have
  // slipped in under another id.
  EXPECT_EQ(&registry.findAdapterForValue(valueOf<Dog>())->adapter(), first.get());
  EXPECT_EQ(registry.findAdapterForValue(valueOf<Stone>()), nullptr);
  // This is 224, the rejected id taken without the shift.
  EXPECT_EQ(registry.findAdapterForTypeId(256 - 32), nullptr);
}

TEST(TypeRegistryImpl, InternalRegistrationKeepsItsIdAndReplacesInPlace) {
  TypeRegistryImpl registry;
  // The second argument makes the registration internal: 18 stays 18, and entering it again below
  // replaces the entry where a program registration would throw.
  registry.registerAdapter<Animal>(adapter<Animal>(18), true);
  registry.registerAdapter<Dog>(adapter<Dog>(16), true);
  auto replacement = adapter<Animal>(18);
  registry.registerAdapter<Animal>(replacement, true);

  EXPECT_EQ(&registry.findAdapterForTypeId(18)->adapter(), replacement.get());
  // The replaced entry kept its place ahead of id 16: a Puppy (derived from both) goes to it.
  EXPECT_EQ(registry.findAdapterForValue(valueOf<Puppy>())->typeId(), 18);
}

// The table order here is 18, 16, 17, the order of registration and not of the numbers. A Dog
// passes over the derived match at 18 for the exact one at 16, while a Puppy has no exact entry
// and falls back to 18.
TEST(TypeRegistryImpl, ExactTypeWinsThenEarliestDerivedMatch) {
  TypeRegistryImpl registry;
  registry.registerAdapter<Animal>(adapter<Animal>(18), true);
  registry.registerAdapter<Dog>(adapter<Dog>(16), true);
  registry.registerAdapter<Stone>(adapter<Stone>(17), true);

  const struct {
    Value value;
    int expected;  // -1: no adapter
  } cases[] = {
      {valueOf<Animal>(), 18},
      {valueOf<Dog>(), 16},    // accepted by 18 as derived, matched exactly by 16
      {valueOf<Puppy>(), 18},  // derived only: the earliest entry wins
      {valueOf<Stone>(), 17},
      {valueOf<Object>(), -1},
      {Value(5), -1},
      {Value("text"), -1},
  };
  for (const auto& c : cases) {
    const ResolvedAdapter* found = registry.findAdapterForValue(c.value);
    EXPECT_EQ(found ? found->typeId() : -1, c.expected) << c.value.typeName();
  }
}

TEST(TypeRegistryImpl, UniversalTypeWarnsAndStillRegisters) {
  TypeRegistryImpl registry;
  std::vector<std::string> lines;
  registry.setConsole([&lines](std::string_view line) { lines.emplace_back(line); });
  registry.registerAdapter<Object>(adapter<Object>(5));
  EXPECT_EQ(lines, std::vector<std::string>{kUniversalTypeWarning});
  // Program id 5 is stored under 5 + 32 = 37. A Stone reaches it as a derived match, since there
  // is no entry for Stone yet.
  EXPECT_EQ(registry.findAdapterForValue(valueOf<Stone>())->typeId(), 37);

  // Emptied so that the next check sees only what the Stone registration prints, which must be
  // nothing.
  lines.clear();
  registry.registerAdapter<Stone>(adapter<Stone>(6));
  EXPECT_TRUE(lines.empty());
}

TEST(TypeAdapter, WriteRefusesValuesOfAnotherType) {
  NamedAdapter<Dog> dogs(0);
  // Discards whatever it is given, so the outcome below depends only on the type check made before
  // the payload is written.
  struct NullWriter : BinaryWriter {
    void writeByte(int) override {}
    void writeUint32(std::uint32_t) override {}
    void writeInt(std::int64_t) override {}
    void writeDouble(double) override {}
    void writeBool(bool) override {}
    void writeString(std::string_view, bool) override {}
    void writeByteList(const Bytes&) override {}
    void writeIntList(const std::vector<std::int64_t>&) override {}
    void writeDoubleList(const std::vector<double>&) override {}
    void writeBoolList(const std::vector<bool>&) override {}
    void writeStringList(const std::vector<std::string>&) override {}
    void writeList(const std::vector<Value>&) override {}
    void writeMap(const ValueMap&) override {}
    void writeTesselList(const TesselList&) override {}
    void write(const Value&) override {}
  } writer;
  // Going through the base selects the overload that takes a Value, the one the registry's callers
  // see and the one that checks the type.
  TypeAdapterBase& base = dogs;
  // A Puppy is accepted because it derives from Dog; a Stone and a plain integer are not Dogs and
  // raise TypeError.
  EXPECT_NO_THROW(base.write(writer, valueOf<Puppy>()));
  EXPECT_THROW(base.write(writer, valueOf<Stone>()), TypeError);
  EXPECT_THROW(base.write(writer, Value(1)), TypeError);
}

}  // namespace
}  // namespace tessel
