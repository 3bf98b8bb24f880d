// What lirra leaves in the documents folder: the imported sentences and the grade, kept marks on
// later starts, and boxes that a second instance can neither open nor harm, and says so.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "host/linux/e2e/e2e_fixture.h"

namespace lirra::e2e {
namespace {

TEST_F(LirraEndToEnd, FirstStartStoresTheShippedSentencesAndTheGrade) {
  auto run = session().start();
  ASSERT_FALSE(waitForList(*run).pixels.empty()) << run->process().output();
  ASSERT_TRUE(waitForImport());
  run->close();
  ASSERT_EQ(run->exitCode(), 0) << run->process().output();

  EXPECT_EQ(boxes().sentences("listBox"), shippedWithMarks({}));
  EXPECT_EQ(boxes().dump("optionBox"), (std::map<std::string, std::string>{{"\"grade\"", "0"}}));
  EXPECT_TRUE(boxes().dump("listBox1").empty());
  for (const char* box : {"optionBox", "listBox", "listBox1"}) EXPECT_TRUE(boxes().verified(box)) << box;
  // Every box was closed: their locks are gone with them.
  EXPECT_EQ(documentFiles(), kClosedBoxes);
}

TEST_F(LirraEndToEnd, LaterStartsKeepMarksAndRewriteOnlyWhatChanged) {
  auto first = session().start();
  ASSERT_FALSE(waitForList(*first).pixels.empty()) << first->process().output();
  ASSERT_TRUE(waitForImport());
  first->close();
  ASSERT_EQ(first->exitCode(), 0) << first->process().output();

  // What an earlier session and an older, longer sentence set could have left: a mark on 3, a
  // mark on 7 whose text has since changed, and a record past the end of today's set.
  Sentence marked = shipped_[3];
  marked.level = 1;
  boxes().put("listBox", marked);
  Sentence outdated = shipped_[7];
  outdated.value = "an older translation";
  outdated.level = 1;
  boxes().put("listBox", outdated);
  const auto end = static_cast<std::int64_t>(shipped_.size());
  boxes().put("listBox", {end, "past the end", "past the end", 0, ""});
  const std::string before = boxes().bytes("listBox");
  const std::int64_t framesBefore = boxes().frames("listBox");

  auto second = session().start();
  ASSERT_FALSE(waitForList(*second).pixels.empty()) << second->process().output();
  // The import ends by deleting the first number without a file: then it has seen every file.
  ASSERT_TRUE(waitFor([&] { return !boxes().sentences("listBox").contains(end); }));
  second->close();
  ASSERT_EQ(second->exitCode(), 0) << second->process().output();

  const std::string after = boxes().bytes("listBox");
  EXPECT_EQ(after.substr(0, before.size()), before) << "the file was rewritten instead of appended to";
  EXPECT_EQ(boxes().frames("listBox"), framesBefore + 2) << "only record 7 and the end's deletion were due";
  EXPECT_EQ(boxes().sentences("listBox"), shippedWithMarks({3, 7}));

  // With nothing left to change, a start writes nothing to the sentence box at all. (The run
  // above showed that the import compares every file; here it has at least begun: the grade it
  // restores is stored again just before.)
  const std::int64_t gradeFrames = boxes().frames("optionBox");
  auto third = session().start();
  ASSERT_FALSE(waitForList(*third).pixels.empty()) << third->process().output();
  ASSERT_TRUE(waitFor([&] { return boxes().frames("optionBox") > gradeFrames; }));
  third->close();
  ASSERT_EQ(third->exitCode(), 0) << third->process().output();
  EXPECT_EQ(boxes().bytes("listBox"), after);
  EXPECT_EQ(documentFiles(), kClosedBoxes);
}

TEST_F(LirraEndToEnd, SecondInstanceSaysLirraIsAlreadyOpenAndHarmsNothing) {
  auto first = session().start();
  const Image list = waitForList(*first);
  ASSERT_FALSE(list.pixels.empty()) << first->process().output();
  ASSERT_TRUE(waitForImport());
  const auto filesWhileOpen = boxes().identities();
  std::map<std::string, std::string> bytes;
  for (const char* box : {"optionBox", "listBox", "listBox1"}) bytes[box] = boxes().bytes(box);

  auto second = session().start();
  // Its window opens over the first one's; the list never comes, the reason stands in place of
  // the loading text, and on standard error. On Linux it stays until the learner closes it.
  EXPECT_FALSE(second->waitUntilShown([](const Image& image) {
                       return showsBar(image) && centredTextWidth(image) > kWiderThanLoading;
                     })
                   .pixels.empty())
      << second->process().output();
  EXPECT_TRUE(waitFor([&] { return second->process().output().find("Lirra is already open.\n") != std::string::npos; }))
      << second->process().output();
  EXPECT_EQ(second->process().output().find("Box not found"), std::string::npos) << second->process().output();
  second->close();
  EXPECT_EQ(second->exitCode(), 0) << second->process().output();

  for (const auto& [box, content] : bytes) EXPECT_EQ(boxes().bytes(box), content) << box;
  // Trying the lock opened the first one's lock file (empty, and empty it stays) and nothing more.
  EXPECT_EQ(boxes().identities(), filesWhileOpen) << "the first instance's files must stay as they are";
  // The first instance still holds its boxes: the tool cannot open one either.
  const RunResult put = runToEnd(TESSEL_EXECUTABLE, {"put", session().documents().string(), "optionBox", "\"grade\"", "1"},
                                 session().scratch() / "put.out");
  EXPECT_NE(put.exitCode, 0) << put.output;

  // And it goes on working: a swipe on its first row marks that sentence in the file.
  const Image uncovered = waitForList(*first);
  ASSERT_FALSE(uncovered.pixels.empty());
  const int row = rowIconCentres(uncovered).at(0);
  first->drag({300, row}, {1100, row});
  ASSERT_TRUE(waitFor([&] { return boxes().sentences("listBox").at(0).level == 1; }));
  first->close();
  EXPECT_EQ(first->exitCode(), 0) << first->process().output();
  EXPECT_EQ(boxes().sentences("listBox"), shippedWithMarks({0}));
  for (const char* box : {"optionBox", "listBox", "listBox1"}) EXPECT_TRUE(boxes().verified(box)) << box;
  EXPECT_EQ(documentFiles(), kClosedBoxes);
}

}  // namespace
}  // namespace lirra::e2e
