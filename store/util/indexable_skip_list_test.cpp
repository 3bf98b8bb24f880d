#include "store/util/indexable_skip_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace tessel {
namespace {

struct IntCompare {
  int operator()(int a, int b) const { return a < b ? -1 : (a > b ? 1 : 0); }
};

using List = IndexableSkipList<int, std::string, IntCompare>;

// Checks the list against the model: order, values, length, and on every level that the widths
// crossed on the way to each node add up to its 1-based position in key order.
void expectMatches(const List& list, const std::map<int, std::string>& model) {
  ASSERT_EQ(list.length(), model.size());
  std::map<const List::Node*, std::size_t> position;
  auto it = model.begin();
  std::size_t pos = 0;
  for (const auto& node : list) {
    ASSERT_NE(it, model.end());
    EXPECT_EQ(node.key(), it->first);
    EXPECT_EQ(node.value(), it->second);
    ASSERT_GE(node.levels(), 1);
    ASSERT_LE(node.levels(), List::kMaxLevels);
    ASSERT_LE(node.levels(), list.height());
    position[&node] = ++pos;
    ++it;
  }
  EXPECT_EQ(it, model.end());

  const List::Node& head = list.head();
  for (int l = 0; l < List::kMaxLevels; ++l) {
    if (l >= list.height()) {
      EXPECT_EQ(head.next(l), nullptr) << "level " << l << " above the height is linked";
      continue;
    }
    std::size_t sum = 0;
    for (const List::Node* node = head.next(l); node != nullptr; node = node->next(l)) {
      ASSERT_GT(node->levels(), l);
      sum += node->width(l);
      ASSERT_EQ(sum, position.at(node)) << "level " << l << ", key " << node->key();
    }
  }
}

TEST(IndexableSkipList, RandomInsertsAndDeletesMatchAModel) {
  std::mt19937 rng(20261215);
  for (int round = 0; round < 5; ++round) {
    List list{IntCompare{}};
    std::map<int, std::string> model;
    std::vector<int> keys(3000);
    for (int i = 0; i < static_cast<int>(keys.size()); ++i) keys[i] = i * 3;
    std::shuffle(keys.begin(), keys.end(), rng);
    for (int k : keys) {
      EXPECT_FALSE(list.insert(k, "v" + std::to_string(k)));
      model[k] = "v" + std::to_string(k);
    }
    expectMatches(list, model);

    // Delete every second key in key order, in random order.
    std::vector<int> doomed;
    for (std::size_t i = 0; i < keys.size(); i += 2) doomed.push_back(static_cast<int>(i) * 3);
    std::shuffle(doomed.begin(), doomed.end(), rng);
    for (int k : doomed) {
      auto removed = list.delete_(k);
      ASSERT_TRUE(removed);
      EXPECT_EQ(*removed, model[k]);
      model.erase(k);
    }
    expectMatches(list, model);

    // A mixed workload: replacing, deleting absent keys and inserting between existing ones.
    std::uniform_int_distribution<int> key(-10, 9010);
    std::uniform_int_distribution<int> op(0, 2);
    for (int i = 0; i < 4000; ++i) {
      const int k = key(rng);
      auto found = model.find(k);
      if (op(rng) == 0) {
        auto removed = list.delete_(k);
        ASSERT_EQ(removed.has_value(), found != model.end());
        if (found != model.end()) {
          EXPECT_EQ(*removed, found->second);
          model.erase(found);
        }
      } else {
        const std::string v = "w" + std::to_string(i);
        auto previous = list.insert(k, v);
        ASSERT_EQ(previous.has_value(), found != model.end());
        if (found != model.end()) {
          EXPECT_EQ(*previous, found->second);
        }
        model[k] = v;
      }
      const std::string* got = list.get(k);
      if (model.count(k) != 0) {
        ASSERT_NE(got, nullptr);
        EXPECT_EQ(*got, model[k]);
      } else {
        EXPECT_EQ(got, nullptr);
      }
    }
    expectMatches(list, model);
  }
}

TEST(IndexableSkipList, EmptyingTheListShrinksItBackAndItStaysUsable) {
  List list{IntCompare{}};
  std::map<int, std::string> model;
  for (int k = 0; k < 2000; ++k) list.insert(k, "x");
  EXPECT_GT(list.height(), 4);
  for (int k = 0; k < 2000; ++k) ASSERT_TRUE(list.delete_(k));
  EXPECT_FALSE(list.delete_(0));
  expectMatches(list, model);
  list.insert(7, "seven");
  model[7] = "seven";
  expectMatches(list, model);
}

// A list built in one go from sorted entries is indistinguishable from one built by inserts:
// exact widths on every level, and inserts and deletes keep working on it. Out-of-order input
// is refused and leaves the list empty.
TEST(IndexableSkipList, AssignSortedBuildsAnExactIndex) {
  std::mt19937 rng(7);
  List list{IntCompare{}};
  list.insert(-1, "replaced by the build");
  std::map<int, std::string> model;
  std::vector<std::pair<int, std::string>> sorted;
  for (int k = 0; k < 5000; k += 2) {
    sorted.emplace_back(k, "v" + std::to_string(k));
    model[k] = sorted.back().second;
  }
  auto next = sorted.begin();
  list.assignSorted(sorted.size(), [&next] { return std::move(*next++); });
  expectMatches(list, model);
  EXPECT_GT(list.height(), 6);
  for (int i = 0; i < 2000; ++i) {
    const int k = static_cast<int>(rng() % 6000);
    if (rng() % 2 == 0) {
      list.insert(k, "i" + std::to_string(k));
      model[k] = "i" + std::to_string(k);
    } else {
      EXPECT_EQ(list.delete_(k).has_value(), model.erase(k) == 1);
    }
  }
  expectMatches(list, model);

  for (auto broken : {std::vector<int>{1, 3, 2}, std::vector<int>{4, 4}}) {
    std::vector<std::pair<int, std::string>> entries;
    for (int k : broken) entries.emplace_back(k, "x");
    auto next = entries.begin();
    EXPECT_THROW(list.assignSorted(entries.size(), [&next] { return std::move(*next++); }), std::invalid_argument);
    expectMatches(list, {});
  }
}

// Levels follow a geometric law with one half per level: about half the nodes stay on level 0,
// a quarter reach level 1 exactly, and none goes above level 11.
TEST(IndexableSkipList, LevelsArePromotedWithProbabilityOneHalf) {
  List list{IntCompare{}};
  const int n = 1 << 16;
  for (int k = 0; k < n; ++k) list.insert(k, {});
  std::vector<int> count(List::kMaxLevels + 1, 0);
  for (const auto& node : list) ++count[node.levels()];
  EXPECT_NEAR(count[1], n / 2, n / 20);
  EXPECT_NEAR(count[2], n / 4, n / 20);
  EXPECT_NEAR(count[3], n / 8, n / 40);
  EXPECT_LE(list.height(), List::kMaxLevels);
}

}  // namespace
}  // namespace tessel
