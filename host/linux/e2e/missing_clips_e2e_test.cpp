// Sentences whose clips are missing from the installation (a copy of it with the files removed):
// a drill shows such a sentence, says at its foot that it has no sound and goes on, and M marks
// the sentence shown, with sound or without; a click on one says the same at the foot of the
// list; a side whose clip alone is missing speaks with the other side's.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/linux/e2e/clip_audio.h"
#include "host/linux/e2e/e2e_fixture.h"

namespace lirra::e2e {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// What a drill shows while the sentence on screen has no sound, and while it has.
bool showsSilentSentence(const Image& image) { return showsDrill(image) && showsSoundFailureLine(image); }
bool showsSoundingSentence(const Image& image) { return showsDrill(image) && !showsSoundFailureLine(image); }

TEST_F(LirraEndToEnd, ADrillShowsASentenceWithoutClipsSaysSoGoesOnAndMarksTheSentenceShown) {
  // Grade 0 ends before sentence 2 (the import stops at the first missing text), and sentence 0
  // has no clip: the drill takes the two sentences in turn.
  const fs::path lirra = session().installationWithout({"assets/pub/0.mp3", "assets/pub/0v.mp3", "assets/pub/2.txt"});
  auto run = session().startCopy(lirra);
  const Image list = run->waitUntilShown([](const Image& image) { return showsBar(image) && rowIconCentres(image).size() == 2; });
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  const auto levels = [&] {
    std::vector<std::int64_t> stored;
    if (!boxes().exists("listBox")) return stored;
    for (const auto& [key, sentence] : boxes().sentences("listBox")) stored.push_back(sentence.level);
    return stored;
  };
  ASSERT_TRUE(waitFor([&] { return levels() == std::vector<std::int64_t>{0, 0}; }));
  const auto randomPlay = bottomRightButton(list);
  ASSERT_TRUE(randomPlay.has_value());
  run->click(*randomPlay);

  // Sentence 0 comes up: shown, with the line at the foot. M marks it.
  ASSERT_FALSE(run->waitUntilShown(showsSilentSentence).pixels.empty()) << run->process().output();
  run->key("m");
  EXPECT_TRUE(waitFor([&] { return levels() == std::vector<std::int64_t>{1, 0}; })) << run->process().output();
  // The drill goes on to sentence 1, which has sound, and the line goes. M marks that one.
  ASSERT_FALSE(run->waitUntilShown(showsSoundingSentence).pixels.empty()) << run->process().output();
  run->key("m");
  EXPECT_TRUE(waitFor([&] { return levels() == std::vector<std::int64_t>{1, 1}; })) << run->process().output();
  // And back to sentence 0: the drill never stands still on it.
  EXPECT_FALSE(run->waitUntilShown(showsSilentSentence).pixels.empty()) << run->process().output();
  EXPECT_FALSE(run->waitUntilShown(showsSoundingSentence).pixels.empty()) << run->process().output();

  run->close();
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();
  EXPECT_EQ(levels(), (std::vector<std::int64_t>{1, 1}));
  // Standard error says why, and no operation failed.
  EXPECT_THAT(run->process().output(), HasSubstr("Sentence 0 has no sound: asset \"assets/pub/0"));
  EXPECT_THAT(run->process().output(), Not(HasSubstr(" failed: ")));
}

TEST_F(LirraEndToEnd, APlayOfASentenceWithoutClipsSaysSoAndAMissingSideSpeaksWithTheOther) {
  const fs::path lirra = session().installationWithout({"assets/pub/0.mp3", "assets/pub/0v.mp3", "assets/pub/1v.mp3"});
  const fs::path recording = session().scratch() / "device.raw";
  auto run = session().startCopy(lirra, recording);
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  // All new, so the list is in key order: sentence 0, then sentence 1.
  run->click({300, rowIconCentres(list).at(0)});
  ASSERT_FALSE(run->waitUntilShown([](const Image& image) { return showsBar(image) && showsSoundFailureLine(image); })
                   .pixels.empty())
      << run->process().output();
  EXPECT_TRUE(waitFor([&] {
    return run->process().output().find("Sentence 0 has no sound: asset \"assets/pub/0.mp3\" not found in the bundle; "
                                        "asset \"assets/pub/0v.mp3\" not found in the bundle\n") != std::string::npos;
  })) << run->process().output();

  // Sentence 1, the row below the highlighted one (played with the keys), has no clip for its
  // second side: its first side's clip speaks both, and the line goes.
  run->key("Down");
  run->key("Return");
  EXPECT_FALSE(run->waitUntilShown([](const Image& image) { return showsBar(image) && !showsSoundFailureLine(image); })
                   .pixels.empty())
      << run->process().output();
  const Samples first = decodeClip(fs::path(LIRRA_ASSETS_DIR) / "pub/1.mp3");
  const auto sound = withoutSilentEnds(first);
  ASSERT_FALSE(sound.empty());
  std::optional<std::size_t> firstAt, secondAt;
  Samples heard;
  EXPECT_TRUE(waitFor([&] {
    heard = readRecording(recording);
    firstAt = findSamples(heard, sound, 0);
    secondAt = firstAt ? findSamples(heard, sound, *firstAt + sound.size()) : std::nullopt;
    return secondAt.has_value();
  })) << "heard " << heard.size() / (kSampleRate * kChannels) << " s; first side " << (firstAt ? "found" : "missing");
  run->close();
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();
  // Sentence 0 played its pauses, and nothing else, before.
  if (firstAt) {
    EXPECT_TRUE(silent(heard, 0, *firstAt));
  }
  if (secondAt) {
    EXPECT_TRUE(silent(heard, *firstAt + sound.size(), *secondAt)) << "something else played between the sides";
  }
  EXPECT_THAT(run->process().output(), Not(HasSubstr(" failed: ")));
}

}  // namespace
}  // namespace lirra::e2e
