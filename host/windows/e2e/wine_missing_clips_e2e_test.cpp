// lirra.exe with sentences whose clips are missing from its installation (a copy of it with the
// files removed), as a Windows user may meet it after a scanner quarantined a file: a drill shows
// such a sentence, says at its foot that it has no sound and goes on, and M marks the sentence
// shown, with sound or without.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/windows/e2e/wine_fixture.h"

namespace lirra::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

bool showsSilentSentence(const Image& image) { return showsDrill(image) && showsSoundFailureLine(image); }
bool showsSoundingSentence(const Image& image) { return showsDrill(image) && !showsSoundFailureLine(image); }

TEST_F(LirraUnderWine, ADrillShowsASentenceWithoutClipsSaysSoGoesOnAndMarksTheSentenceShown) {
  // Grade 0 ends before sentence 2 (the import stops at the first missing text), and sentence 0
  // has no clip: the drill takes the two sentences in turn.
  const fs::path lirra = user().installationWithout({"assets/pub/0.mp3", "assets/pub/0v.mp3", "assets/pub/2.txt"});
  auto run = user().start(lirra);
  const Image list = run->waitUntilShown([](const Image& image) { return showsBar(image) && rowIconCentres(image).size() == 2; });
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  const auto levels = [&] {
    std::vector<std::int64_t> stored;
    if (!user().boxes().exists("listBox")) return stored;
    for (const auto& [key, sentence] : user().boxes().sentences("listBox")) stored.push_back(sentence.level);
    return stored;
  };
  ASSERT_TRUE(waitFor([&] { return levels() == std::vector<std::int64_t>{0, 0}; }));
  const auto randomPlay = bottomRightButton(list);
  ASSERT_TRUE(randomPlay.has_value());
  run->click(*randomPlay);

  ASSERT_FALSE(run->waitUntilShown(showsSilentSentence).pixels.empty()) << run->process().output();
  run->key("m");
  EXPECT_TRUE(waitFor([&] { return levels() == std::vector<std::int64_t>{1, 0}; })) << run->process().output();
  ASSERT_FALSE(run->waitUntilShown(showsSoundingSentence).pixels.empty()) << run->process().output();
  run->key("m");
  EXPECT_TRUE(waitFor([&] { return levels() == std::vector<std::int64_t>{1, 1}; })) << run->process().output();
  // And back to sentence 0: the drill never stands still on it.
  EXPECT_FALSE(run->waitUntilShown(showsSilentSentence).pixels.empty()) << run->process().output();

  run->close();
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();
  EXPECT_EQ(levels(), (std::vector<std::int64_t>{1, 1}));
  EXPECT_THAT(run->process().output(), HasSubstr("Sentence 0 has no sound: asset \"assets/pub/0"));
  EXPECT_THAT(run->process().output(), Not(HasSubstr(" failed: ")));
}

}  // namespace
}  // namespace lirra::e2e
