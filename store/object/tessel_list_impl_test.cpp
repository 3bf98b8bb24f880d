/*
 * Checks how a list of keys resolves against boxes in the fixture's store. Lists are built
 * directly over that store and look nothing up until a call needs their members. The order of
 * opening, writing and first use therefore decides what a list sees.
 */
#include "store/object/tessel_list_impl.h"

#include <gtest/gtest.h>

#include "store/errors.h"
#include "store/testing/store_fixture.h"

namespace tessel {
namespace {

class TesselListImplTest : public testing::StoreFixture {
 protected:
  std::shared_ptr<TesselList> list(std::string boxName, std::vector<Key> keys) {
    return std::make_shared<TesselListImpl>(store, std::move(boxName), std::move(keys));
  }
  // Gives the message of the TesselError that resolving raises, or a marker when it succeeds;
  // other exception types pass through.
  std::string resolutionError(TesselList& l) {
    try {
      l.members();
    } catch (const TesselError& e) {
      return e.message();
    }
    return "(resolved)";
  }
};

TEST_F(TesselListImplTest, NeedsTheBoxOpenAndNeverOpensIt) {
  auto refs = list("Other", {1});
  EXPECT_EQ(resolutionError(*refs), "To use this list, you have to open the box \"Other\" first.");
  EXPECT_FALSE(store.isBoxOpen("other"));

  auto box = open("other");
  settle(box->put(1, "one"));
  // The failed attempt above cached nothing, so the same list can resolve now.
  EXPECT_EQ(refs->toList(), std::vector<Value>{"one"});
}

TEST_F(TesselListImplTest, ResolvesStoredKeysInOrderSkippingMissingOnes) {
  auto box = open("words");
  settle(box->putAll({{1, "one"}, {"a", "alpha"}, {3, "three"}, {4, "four"}}));
  // Keys 2 and "gone" have no entry, so the members are four, alpha, one: the list's key order,
  // without "three", whose key it does not name.
  auto refs = list("WORDS", {4, 2, "a", 1, "gone"});

  EXPECT_EQ(refs->size(), 3u);
  EXPECT_FALSE(refs->empty());
  EXPECT_EQ(refs->at(1), Value("alpha"));
  EXPECT_THROW(refs->at(3), RangeError);
  EXPECT_EQ(refs->first(), Value("four"));
  EXPECT_EQ(refs->last(), Value("one"));
  EXPECT_TRUE(refs->contains("alpha"));
  EXPECT_FALSE(refs->contains("three"));
  EXPECT_EQ(refs->firstWhere([](const Value& v) { return v.asString().size() == 3; }), Value("one"));
  EXPECT_EQ(refs->firstWhere([](const Value& v) { return v.isNull(); }), std::nullopt);
  EXPECT_EQ(refs->where([](const Value& v) { return v.asString()[0] != 'a'; }), (std::vector<Value>{"four", "one"}));
  EXPECT_EQ(refs->map([](const Value& v) { return v.asString().size(); }), (std::vector<std::size_t>{4, 5, 3}));
  EXPECT_EQ(refs->join(", "), "four, alpha, one");
  EXPECT_EQ(refs->skip(2), std::vector<Value>{"one"});
  EXPECT_EQ(refs->skip(9), std::vector<Value>{});
  EXPECT_EQ(refs->take(1), std::vector<Value>{"four"});
  EXPECT_EQ(refs->sublist(1, 3), (std::vector<Value>{"alpha", "one"}));
  EXPECT_THROW(refs->sublist(2, 4), RangeError);
  EXPECT_EQ(refs->toSet().size(), 3u);
  std::vector<Value> iterated(refs->begin(), refs->end());
  EXPECT_EQ(iterated, refs->toList());
  EXPECT_THROW(refs->cast<Object>(), TypeError);
}

TEST_F(TesselListImplTest, MembersAreResolvedOnceThenKept) {
  auto box = open("words");
  settle(box->put(1, "one"));
  auto refs = list("words", {1, 2});
  EXPECT_EQ(refs->size(), 1u);
  // The first size() cached one member, so key 2, stored afterwards, stays out of this list.
  settle(box->put(2, "two"));
  EXPECT_EQ(refs->size(), 1u);
}

TEST_F(TesselListImplTest, AClosedBoxIsNotFound) {
  auto box = open("words");
  settle(box->close());
  // The box closed before the list's first use, so the store lookup finds none and the error is
  // the not-open one.
  auto refs = list("words", {1});
  EXPECT_EQ(resolutionError(*refs), "To use this list, you have to open the box \"words\" first.");
}

}  // namespace
}  // namespace tessel
