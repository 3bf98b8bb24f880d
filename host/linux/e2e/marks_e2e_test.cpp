// A mark given during a drill in the very last moment before lirra ends, however it is ended,
// reaches the box file and is still there after the next start.

#include <gtest/gtest.h>
#include <signal.h>

#include "host/linux/e2e/e2e_fixture.h"

namespace lirra::e2e {
namespace {

enum class Ending { WindowClose, Terminate, Interrupt };

struct EndingCase {
  const char* name;
  Ending ending;
};

void PrintTo(const EndingCase& c, std::ostream* out) { *out << c.name; }

class MarkBeforeTheEnd : public LirraEndToEnd, public ::testing::WithParamInterface<EndingCase> {};

TEST_P(MarkBeforeTheEnd, IsInTheBoxFileOnTheNextStart) {
  auto run = session().start();
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  ASSERT_TRUE(waitForImport());
  const auto randomPlay = bottomRightButton(list);
  ASSERT_TRUE(randomPlay.has_value());
  run->click(*randomPlay);
  const Image drill = run->waitUntilShown(showsDrill);
  ASSERT_FALSE(drill.pixels.empty()) << run->process().output();
  const auto markButton = drillMarkButton(drill);
  ASSERT_TRUE(markButton.has_value());
  const Point mark = *markButton;

  run->click(mark);
  if (GetParam().ending == Ending::WindowClose) {
    // The close reaches the program right behind the click, in the same stream of events.
    run->close();
  } else {
    // A signal overtakes events still on their way: wait until the mark shows (its icon turns
    // from a heart into an undo arrow), then end the program at once.
    constexpr int kIconSquare = 20;
    ASSERT_FALSE(run->waitUntilShown([&](const Image& image) { return iconChanged(image, drill, mark, kIconSquare); })
                     .pixels.empty());
    run->process().signal(GetParam().ending == Ending::Terminate ? SIGTERM : SIGINT);
  }
  ASSERT_EQ(run->exitCode(), 0) << run->process().output();
  EXPECT_EQ(documentFiles(), kClosedBoxes);

  // Exactly one sentence was marked: one of the first 15, from which the drill picks.
  std::vector<std::int64_t> marked;
  for (const auto& [key, sentence] : boxes().sentences("listBox")) {
    if (sentence.level == 1) marked.push_back(key);
  }
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_LT(marked[0], 15);
  const auto expected = shippedWithMarks({marked[0]});
  EXPECT_EQ(boxes().sentences("listBox"), expected);

  auto next = session().start();
  ASSERT_FALSE(waitForList(*next).pixels.empty()) << next->process().output();
  next->close();
  ASSERT_EQ(next->exitCode(), 0) << next->process().output();
  EXPECT_EQ(boxes().sentences("listBox"), expected);
}

INSTANTIATE_TEST_SUITE_P(Endings, MarkBeforeTheEnd,
                         ::testing::Values(EndingCase{"WindowClose", Ending::WindowClose},
                                           EndingCase{"Sigterm", Ending::Terminate},
                                           EndingCase{"Sigint", Ending::Interrupt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace lirra::e2e
