/*
 * Checks that the getters throw until their own field is set, and that equality goes by object and
 * not by content.
 */
#include "app/tessel_sentence.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace lirra {
namespace {

TEST(SentenceModel, ReadingAnUnsetFieldIsAProgrammingError) {
  SentenceModel record;
  EXPECT_THROW(record.id(), std::logic_error);
  EXPECT_THROW(record.name(), std::logic_error);
  EXPECT_THROW(record.value(), std::logic_error);
  EXPECT_THROW(record.level(), std::logic_error);
  EXPECT_THROW(record.pronounce(), std::logic_error);

  record.setId(3);
  // An empty string counts as set, so pronounce() returns it while level(), still untouched, goes
  // on throwing.
  record.setPronounce("");
  EXPECT_EQ(record.id(), 3);
  EXPECT_EQ(record.pronounce(), "");
  EXPECT_THROW(record.level(), std::logic_error);
}

TEST(SentenceModel, RecordsCompareByIdentity) {
  const SentenceModel a(1, "x", "y", 0, "");
  // Same content in two objects, so a comparison by fields would wrongly find them equal.
  const SentenceModel b(1, "x", "y", 0, "");
  EXPECT_TRUE(a.equals(a));
  EXPECT_FALSE(a.equals(b));
}

}  // namespace
}  // namespace lirra
