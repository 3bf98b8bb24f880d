/*
 * Checks the exchange text in both directions on a real store: records with chosen levels go into
 * "listBox", the controller exports or imports, and the levels are read back. Grade 0 is selected
 * first, and a counter that completes at once stands in for the dialog.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "app/base64.h"
#include "async/detach.h"
#include "app/drill_test_fixture.h"
#include "app/my_home_page_state.h"

namespace lirra {
namespace {

using testing::DrillTest;

class ExchangeTest : public DrillTest {
 protected:
  void SetUp() override {
    readyState(0);
    state->setSyncDialogOpener([this] {
      ++dialogsOpened;
      return async::Future<void>::ready();
    });
  }

  // Deleting the key after the last one makes a gap, where both the export and `marks` stop, so
  // leftovers of a longer earlier list don't count. An empty list deletes key 0.
  void setMarks(const std::vector<int>& levels) {
    putSentences("listBox", levels);
    box("listBox")->delete_(static_cast<int>(levels.size()));
  }

  std::vector<int> marks() {
    std::vector<int> levels;
    for (int k = 0; !box("listBox")->get(k).isNull(); ++k) levels.push_back(static_cast<int>(record("listBox", k)->level()));
    return levels;
  }

  // Detaching is enough: `syncString` sets the text before it opens the dialog, so the field is
  // filled when the call returns.
  std::string exported() {
    async::detach(state->syncString());
    return state->syncController->text();
  }

  int dialogsOpened = 0;
};

// The first case is 10110000, then 11 padded to 11000000: the bytes 0xB0 0xC0. A single mark lands
// in the top bit, giving 0x80.
TEST_F(ExchangeTest, MarksExportInKeyOrderEightToAByte) {
  const std::vector<std::pair<std::vector<int>, std::string>> cases = {
      {{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}, "sMA="},
      {std::vector<int>(16, 1), base64::encode({0xFF, 0xFF})},
      {{}, ""},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "AQ=="},
      {{1}, "gA=="},
  };
  for (const auto& [levels, text] : cases) {
    setMarks(levels);
    EXPECT_EQ(exported(), text) << ::testing::PrintToString(levels);
  }
  EXPECT_EQ(dialogsOpened, static_cast<int>(cases.size()));
}

TEST_F(ExchangeTest, ImportSetsTheMarksItCoversAndNoOthers) {
  setMarks(std::vector<int>(10, 0));
  state->syncProcess("sMA=");
  EXPECT_EQ(marks(), (std::vector<int>{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}));

  // 16 bits into 20 records: records 16 to 19 keep their marks.
  setMarks(std::vector<int>(20, 1));
  // Padding bits count as marks on import, so records 10 to 15 drop from 1 to 0.
  state->syncProcess("sMA=");
  EXPECT_EQ(marks(), (std::vector<int>{1, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}));

  // A record whose id is not its key is skipped.
  setMarks(std::vector<int>(10, 0));
  box("listBox")->put(2, boxValue(std::make_shared<SentenceModel>(7, "n", "v", 0, "")));
  state->syncProcess("sMA=");
  EXPECT_EQ(marks(), (std::vector<int>{1, 0, 0, 1, 0, 0, 0, 0, 1, 1}));
}

TEST_F(ExchangeTest, APastedTextWithLineBreaksImports) {
  setMarks(std::vector<int>(10, 0));
  state->syncProcess(" sM\r\nA=\n");
  EXPECT_EQ(marks(), (std::vector<int>{1, 0, 1, 1, 0, 0, 0, 0, 1, 1}));
}

TEST_F(ExchangeTest, AMalformedTextChangesNothing) {
  const std::vector<int> levels = {1, 0, 1, 0, 0, 1, 1, 0, 1};
  // In order: padding missing, a space inside, a character outside the alphabet, nonzero bits left
  // over after the last byte, and text after the end.
  for (const char* text : {"sMA", "sM A=", "s*A=", "sMB=", "sMA=\nx"}) {
    setMarks(levels);
    state->syncProcess(text);
    EXPECT_EQ(marks(), levels) << text;
  }
}

// 37 marks fill four bytes and five bits of a fifth, so the import also meets three padding bits,
// whose first key holds no record.
TEST_F(ExchangeTest, MarksRoundTripThroughTheDialog) {
  std::mt19937 random(42);
  std::vector<int> levels(37);
  for (int& level : levels) level = static_cast<int>(random() % 2);
  setMarks(levels);
  exported();
  ASSERT_EQ(async::runUntil(loop, state->syncCopyToClipboard()), true);
  EXPECT_EQ(device.clipboard, state->syncController->text());

  setMarks(std::vector<int>(levels.size(), 0));
  state->syncController->setText("stale");
  async::runUntil(loop, state->syncClearAndPaste());
  const int rebuildsBefore = rebuilds;
  state->syncImport();
  EXPECT_EQ(rebuilds, rebuildsBefore + 1);
  EXPECT_EQ(marks(), levels);

  // The marks reach the box file.
  state->dispose();
  // Closes the old store first, so the marks read below come from the file and not from its
  // memory.
  restartStore();
  makeState();
  async::runUntil(loop, state->databaseInit());
  EXPECT_EQ(marks(), levels);
}

TEST_F(ExchangeTest, DialogButtons) {
  // "Clear&Paste" with no text on the clipboard empties the field.
  state->syncController->setText("abc");
  device.clipboard.reset();
  async::runUntil(loop, state->syncClearAndPaste());
  EXPECT_EQ(state->syncController->text(), "");

  // "Copy To Clipboard" with an empty field only closes the dialog.
  device.clipboard = "kept";
  EXPECT_TRUE(async::runUntil(loop, state->syncCopyToClipboard()));
  EXPECT_EQ(device.clipboard, "kept");

  // An empty grade exports "".
  setMarks({});
  EXPECT_EQ(exported(), "");
}

}  // namespace
}  // namespace lirra
