/*
 * Tests the line cutting alone, then whole imports from in-memory assets into a box that is backed
 * by a file. An import test fills the assets, calls `startOnGrade0`, may put older records in the
 * box, runs `import` and then reads the records, the asset requests and the progress. Tests that
 * start a second time dispose of the state before the store is restarted.
 */
#include "app/asset_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/drill_test_fixture.h"

namespace lirra {
namespace {

using testing::DrillTest;
using Lines = std::vector<std::string>;

// Carriage returns go first, so "A\r\r\n\r\nB" becomes "A\n\nB" and then the two lines A and B. A
// lone return is no line break: "A\rB" gives "AB".
TEST(SplitAssetLines, ReturnsAndDoubledLineFeedsAreFoldedBeforeSplitting) {
  const std::vector<std::pair<std::string, Lines>> cases = {
      {"A\nB", {"A", "B"}},
      {"A\nB\n", {"A", "B", ""}},
      {"A\r\nB\r\nC\r\n", {"A", "B", "C", ""}},
      {"A\n\n\nB", {"A", "", "B"}},
      {"A\n\nB", {"A", "B"}},
      {"A\n\n\n\nB", {"A", "", "B"}},
      {"A\r\r\n\r\nB", {"A", "B"}},
      {"A\rB", {"AB"}},
      {"", {""}},
      {"\n", {"", ""}},
      {"a\nb\nc\nd\ne\nf", {"a", "b", "c", "d", "e", "f"}},
  };
  for (const auto& [text, lines] : cases) EXPECT_EQ(splitAssetLines(text), lines) << ::testing::PrintToString(text);
}

class ImportTest : public DrillTest {
 protected:
  // Runs one import of grade 0 to its end.
  void import() {
    // The import detaches its box writes, so its future does not wait for them; `settle` follows
    // for that reason.
    async::runUntil(loop, state->loadAssets());
    settle();
  }

  // The box file's bytes once every write has reached it (the store is restarted for that).
  std::uintmax_t boxFileSizeAfterRestart() {
    restartStore();
    return std::filesystem::file_size(dir.file("listbox.tessel"));
  }

  // The box and folder are set after `databaseInit`, so the test's values stand whatever that call
  // has chosen.
  void startOnGrade0() {
    makeState();
    async::runUntil(loop, state->databaseInit());
    state->boxName = "listBox";
    state->assetFolder = "pub";
  }

  std::string txt(int n) { return "assets/pub/" + std::to_string(n) + ".txt"; }
};

// Files 0 to 2 rebuild once each and the failed load of 3.txt rebuilds a fourth time. That failure
// leaves the progress at 2, the last number imported.
TEST_F(ImportTest, AFirstImportWritesEveryFileAndEndsWithTheNextNumberDeleted) {
  assets.addGrade("pub", 3);
  startOnGrade0();
  import();
  ASSERT_EQ(box("listBox")->length(), 3u);
  for (int n = 0; n < 3; ++n) {
    auto r = record("listBox", n);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->id(), n);
    EXPECT_EQ(r->name(), "name " + std::to_string(n));
    EXPECT_EQ(r->value(), "value " + std::to_string(n));
    EXPECT_EQ(r->pronounce(), "say " + std::to_string(n));
    EXPECT_EQ(r->level(), 0);
  }
  EXPECT_EQ(state->importProgress, 2);
  EXPECT_EQ(rebuilds, 4) << "one per file, and one once the set's end is marked";
  EXPECT_EQ(assets.requests, (std::vector<std::string>{txt(0), txt(1), txt(2), txt(3)}));
}

// A third line that is missing and one that is empty both give an empty pronunciation, and lines
// four and five leave no trace in the record.
TEST_F(ImportTest, LinesBecomeFieldsAsCut) {
  const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
      {"A\r\nB\r\nC\r\n", {"A", "B", "C"}},
      {"A\n\n\nB", {"A", "", "B"}},
      {"A\nB", {"A", "B", ""}},
      {"A\nB\n", {"A", "B", ""}},
      {"A\nB\nC\nD\nE", {"A", "B", "C"}},
      {"名前\n值\nmíngzi", {"名前", "值", "míngzi"}},
  };
  // The cases take consecutive numbers from 0, so one that the import rejected would also keep all
  // later ones from being read.
  for (std::size_t i = 0; i < cases.size(); ++i) assets.files[txt(static_cast<int>(i))] = cases[i].first;
  startOnGrade0();
  import();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = record("listBox", static_cast<std::int64_t>(i));
    ASSERT_NE(r, nullptr) << i;
    EXPECT_EQ((std::vector<std::string>{r->name(), r->value(), r->pronounce()}), cases[i].second) << i;
  }
  EXPECT_EQ(state->importProgress, static_cast<int>(cases.size()) - 1);
}

// File 2 is the bad one in each round. The box holds records 0 to 4 beforehand, so the test can
// tell that record 2 was deleted while record 3, which the import never reached, stayed.
TEST_F(ImportTest, AnInvalidFileEndsTheImportAndDeletesItsNumber) {
  const std::vector<std::pair<const char*, std::string>> invalid = {
      {"one line", "just one line"},
      {"six lines", "a\nb\nc\nd\ne\nf"},
      {"missing", ""},
      {"not UTF-8", "a\n\xff\xfe"},
  };
  for (const auto& [what, content] : invalid) {
    SCOPED_TRACE(what);
    assets.files.clear();
    assets.addGrade("pub", 6);
    if (std::string(what) == "missing") {
      assets.files.erase(txt(2));
    } else {
      assets.files[txt(2)] = content;
    }
    startOnGrade0();
    putSentences("listBox", {1, 1, 1, 1, 1});
    import();
    EXPECT_TRUE(box("listBox")->get(2).isNull());
    EXPECT_NE(record("listBox", 3), nullptr);
    EXPECT_EQ(assets.requests.back(), txt(2));
    EXPECT_EQ(state->importProgress, 1);
    state->dispose();
    restartStore();
    // Cleared so that the last request checked in the next round belongs to that round.
    assets.requests.clear();
  }
}

// Files 0 to 9 are imported and 10.txt is missing, so 11.txt is never asked for although it
// exists.
TEST_F(ImportTest, AGapEndsTheSetAndLaterFilesAreNeverRead) {
  assets.addGrade("pub", 12);
  assets.files.erase(txt(10));
  startOnGrade0();
  import();
  EXPECT_EQ(box("listBox")->length(), 10u);
  EXPECT_EQ(assets.requests.back(), txt(10));
  EXPECT_EQ(state->fetchSentences().size(), 10u);
}

// Of the 300 old records, 0 to 199 are rewritten, 200 is deleted and 201 to 299 stay, which makes
// 299. Listing stops at the gap and so finds 200.
TEST_F(ImportTest, RecordsBeyondAShorterSetStayButAreNotListed) {
  assets.addGrade("pub", 200);
  startOnGrade0();
  putSentences("listBox", std::vector<int>(300, 0));
  import();
  EXPECT_EQ(box("listBox")->length(), 299u);
  EXPECT_TRUE(box("listBox")->get(200).isNull());
  EXPECT_NE(record("listBox", 299), nullptr);
  EXPECT_EQ(state->fetchSentences().size(), 200u);
}

// The import copies the stored level into the fresh record before comparing, so a mark neither
// counts as a difference nor gets lost when another field changes.
TEST_F(ImportTest, ReimportKeepsMarksAndRewritesOnlyWhatChanged) {
  assets.addGrade("pub", 6);
  startOnGrade0();
  import();
  for (int n : {1, 4}) {
    auto marked = record("listBox", n);
    marked->setLevel(1);
    box("listBox")->put(n, boxValue(marked));
  }
  state->dispose();
  const auto sizeAfterFirstStart = boxFileSizeAfterRestart();

  // A second start with the same files writes nothing at all.
  startOnGrade0();
  import();
  EXPECT_EQ(record("listBox", 1)->level(), 1);
  state->dispose();
  EXPECT_EQ(boxFileSizeAfterRestart(), sizeAfterFirstStart);

  // A changed second side in file 4 rewrites record 4 only, keeping its mark.
  assets.files[txt(4)] = "name 4\nnew value\nsay 4";
  startOnGrade0();
  const auto unchanged = record("listBox", 3);
  import();
  // Compares pointers, not contents: a rewrite would have put a newly made model in the box.
  EXPECT_EQ(record("listBox", 3), unchanged);
  EXPECT_EQ(record("listBox", 4)->value(), "new value");
  EXPECT_EQ(record("listBox", 4)->level(), 1);
  EXPECT_EQ(record("listBox", 1)->level(), 1);
  state->dispose();
  // The sizes are unsigned, so a file that had shrunk would wrap to a huge number and fail the
  // upper bound.
  const auto grown = boxFileSizeAfterRestart() - sizeAfterFirstStart;
  // Exactly one frame: about one record's worth of the six written at first.
  EXPECT_GT(grown, 0u);
  EXPECT_LT(grown, 2 * (sizeAfterFirstStart / 6));
}

// The stored string yields no sentence, so the import starts from its blank record, and the new
// one gets level 0.
TEST_F(ImportTest, AValueThatIsNoSentenceIsOverwritten) {
  assets.addGrade("pub", 2);
  startOnGrade0();
  box("listBox")->put(0, "not a sentence");
  import();
  auto r = record("listBox", 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->level(), 0);
  EXPECT_EQ(r->name(), "name 0");
}

}  // namespace
}  // namespace lirra
