// A click on a row plays that sentence through the real audio plug-in: its first side, the
// pause, its second side, and nothing after; at another speed, slower at the same pitch. SDL's
// disk driver records what reaches the device.

#include <gtest/gtest.h>

#include "host/linux/e2e/clip_audio.h"
#include "host/linux/e2e/e2e_fixture.h"
#include "testing/sound_measures.h"

namespace lirra::e2e {
namespace {

TEST_F(LirraEndToEnd, TappedRowPlaysItsThreeClips) {
  const std::filesystem::path assets = LIRRA_ASSETS_DIR;
  const Samples first = decodeClip(assets / "pub/0.mp3");
  const Samples pause = decodeClip(assets / "space.mp3");
  const Samples second = decodeClip(assets / "pub/0v.mp3");
  const Samples separator = decodeClip(assets / "split.mp3");
  const auto firstSound = withoutSilentEnds(first);
  const auto secondSound = withoutSilentEnds(second);
  ASSERT_FALSE(firstSound.empty());
  ASSERT_FALSE(secondSound.empty());

  const std::filesystem::path recording = session().scratch() / "device.raw";
  auto run = session().start(recording);
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  // The first row is sentence 0: every sentence is new, so the list is in key order.
  const int row = rowIconCentres(list).at(0);
  run->click({300, row});
  EXPECT_FALSE(run->waitUntilShown([&](const Image& image) { return rowHighlighted(image, row); }).pixels.empty());

  // Record until a separator clip, had one followed, would have had time to play in full.
  const std::size_t oneSecond = kSampleRate * kChannels;
  std::optional<std::size_t> firstAt, secondAt;
  Samples heard;
  ASSERT_TRUE(waitFor([&] {
    heard = readRecording(recording);
    firstAt = findSamples(heard, firstSound, 0);
    secondAt = firstAt ? findSamples(heard, secondSound, *firstAt + firstSound.size()) : std::nullopt;
    return secondAt && heard.size() >= *secondAt + second.size() + separator.size() + oneSecond;
  })) << "heard " << heard.size() / (kSampleRate * kChannels) << " s; first side "
      << (firstAt ? "found" : "missing") << ", second side " << (secondAt ? "found" : "missing");
  run->close();
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();

  // Silence before the click, and after the second side: no separator outside a drill.
  EXPECT_TRUE(silent(heard, 0, *firstAt));
  const std::size_t secondEnd = *secondAt + secondSound.size();
  EXPECT_TRUE(silent(heard, secondEnd, heard.size())) << "something played after the second side";
  // Between the sides the pause clip (silence) played: the gap is at least its length. It may be
  // longer by the time each change of clip takes, which a loaded machine stretches.
  const std::size_t firstEnd = *firstAt + firstSound.size();
  EXPECT_GE(*secondAt - firstEnd, pause.size());
  EXPECT_TRUE(silent(heard, firstEnd, *secondAt)) << "something else played between the sides";
}

// "[" three times sets 0.7x: the next sentence (the first row, clicked) plays slower at the same
// pitch; after a restart the last row (chosen with End, played with Enter) still does.
TEST_F(LirraEndToEnd, ThreeTimesBracketSlowsTheNextClipsTo07AndARestartKeepsIt) {
  const std::filesystem::path assets = LIRRA_ASSETS_DIR;
  const auto speed = [&] { return boxes().exists("optionBox") ? boxes().dump("optionBox")["\"speed\""] : ""; };
  for (const bool restarted : {false, true}) {
    SCOPED_TRACE(restarted ? "after a restart" : "set with the keys");
    const std::filesystem::path recording = session().scratch() / (restarted ? "restarted.raw" : "device.raw");
    auto run = session().start(recording);
    const Image list = waitForList(*run);
    ASSERT_FALSE(list.pixels.empty()) << run->process().output();
    if (restarted) {
      // The list is the whole grade from the start: the run before imported it.
      run->key("End");
      run->key("Return");
    } else {
      for (int i = 0; i < 3; ++i) run->key("bracketleft");
      ASSERT_TRUE(waitFor([&] { return speed() == "0.7"; })) << "stored: " << speed();
      run->click({300, rowIconCentres(list).at(0)});
    }
    // The first side, up to the pause clip (1.43 s of quiet at 0.7x; the sentence's own pauses
    // are shorter).
    std::optional<std::span<const std::int16_t>> side;
    Samples heard;
    ASSERT_TRUE(waitFor([&] {
      heard = readRecording(recording);
      side = soundBeforePause(heard, kSampleRate);
      return side.has_value();
    })) << "heard " << heard.size() / (kSampleRate * kChannels) << " s";
    testing::expectPlayedAtSpeed(*side, kChannels, decodeClip(assets / (restarted ? "pub/49.mp3" : "pub/0.mp3")), kChannels,
                                 0.7);
    if (!restarted) {
      ASSERT_TRUE(waitForImport());
    }
    run->close();
    EXPECT_EQ(run->exitCode(), 0) << run->process().output();
  }
  EXPECT_EQ(speed(), "0.7");
}

}  // namespace
}  // namespace lirra::e2e
