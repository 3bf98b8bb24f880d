// The channel's method calls and events, on a scripted platform player.

#include "player_channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audio_player/protocol.h"
#include "scripted_player.h"

namespace audio_player {
namespace {

using testing::ScriptedChannel;
using Bytes = PlayerChannel::Bytes;

Bytes bytesOf(std::string_view text) { return {text.begin(), text.end()}; }

// Each test starts with one clip that plays and one that the host can read but the player refuses,
// which keeps a failed read apart from a failed decode. The refusal goes by path; the scripted
// player never looks at the bytes.
struct PlayerChannelTest : ::testing::Test {
  PlayerChannelTest() {
    scripted.host.assets["assets/a.mp3"] = bytesOf("a");
    scripted.host.assets["assets/bad.mp3"] = bytesOf("?");
    scripted.player->undecodable.insert("assets/bad.mp3");
  }
  Bytes call(std::string_view method, const Bytes& args = {}) { return scripted.channel.call(method, args); }

  ScriptedChannel scripted;
};

TEST_F(PlayerChannelTest, RunsEachMethodOnThePlayer) {
  call("setSourceAsset", bytesOf("assets/a.mp3"));
  // All eight bytes differ, so a lost or swapped byte would show in the number the player logs.
  call("resume", protocol::encodePlayNumber(0x1122334455667788));
  call("stop");
  call("release");
  EXPECT_EQ(scripted.player->calls,
            (std::vector<std::string>{"load assets/a.mp3", "resume " + std::to_string(0x1122334455667788), "stop",
                                      "release"}));
}

TEST_F(PlayerChannelTest, TagsEachCompletionWithItsPlayback) {
  call("setSourceAsset", bytesOf("assets/a.mp3"));
  // The event carries the number low byte first: 0x0102030405060708 arrives as 8, 7, 6 and so on
  // down to 1, after the nine letters.
  call("resume", protocol::encodePlayNumber(0x0102030405060708));
  scripted.player->finish();
  // The end of a playback leaves the clip loaded, so a second resume needs no new source.
  call("resume", protocol::encodePlayNumber(9));
  scripted.player->finish();
  EXPECT_THAT(scripted.host.events,
              ::testing::ElementsAre(Bytes{'c', 'o', 'm', 'p', 'l', 'e', 't', 'e', 'd', 8, 7, 6, 5, 4, 3, 2, 1},
                                     Bytes{'c', 'o', 'm', 'p', 'l', 'e', 't', 'e', 'd', 9, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(PlayerChannelTest, RefusesMalformedCallsWithAMessage) {
  call("setSourceAsset", bytesOf("assets/a.mp3"));
  // Forgets the load above, so that the list checked at the end holds only what the refused calls
  // caused.
  scripted.player->calls.clear();
  // Seven and nine bytes lie on either side of the eight a play number takes, and 0.4 and 1.6 just
  // outside the speed range. NaN has its own row because it compares false with every bound, so a
  // check that only looked for "too low" or "too high" would let it pass.
  const struct {
    const char* method;
    Bytes args;
    const char* message;
  } cases[] = {
      {"resume", {}, "resume takes an 8-byte play number, not 0 bytes"},
      {"resume", Bytes(7), "resume takes an 8-byte play number, not 7 bytes"},
      {"resume", Bytes(9), "resume takes an 8-byte play number, not 9 bytes"},
      {"pause", {}, "the audio player has no method \"pause\""},
      {"setSourceAsset", bytesOf("assets/missing.mp3"), "asset \"assets/missing.mp3\" not found in the bundle"},
      {"setSourceAsset", bytesOf("assets/bad.mp3"), "cannot decode assets/bad.mp3"},
      {"setSpeed", Bytes(7), "setSpeed takes a speed from 0.5 to 1.5 as an 8-byte double"},
      {"setSpeed", protocol::encodeSpeed(0.4), "setSpeed takes a speed from 0.5 to 1.5 as an 8-byte double"},
      {"setSpeed", protocol::encodeSpeed(1.6), "setSpeed takes a speed from 0.5 to 1.5 as an 8-byte double"},
      {"setSpeed", protocol::encodeSpeed(std::nan("")), "setSpeed takes a speed from 0.5 to 1.5 as an 8-byte double"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    try {
      call(c.method, c.args);
      // Reached only when the call returned without throwing; the loop then goes on to the next
      // case.
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.message);
      // Only the missing asset fails as one: the application side tells it from the rest.
      EXPECT_EQ(dynamic_cast<const AssetMissing*>(&error) != nullptr, std::string(c.message).ends_with("not found in the bundle"));
    }
  }
  // Only the undecodable clip got as far as the player, which kept its clip.
  EXPECT_EQ(scripted.player->calls, std::vector<std::string>{"load assets/bad.mp3"});
  // The scripted player throws before it takes the new path, so the clip set at the start still
  // stands.
  EXPECT_EQ(scripted.player->clip, "assets/a.mp3");
}

// The speed goes with each clip set after it; the clip set before keeps its own. A refused
// speed changes nothing.
TEST_F(PlayerChannelTest, ASpeedIsTheSpeedOfTheClipsSetAfterIt) {
  // No speed has been set yet, so this loads at 1, which the player logs without a suffix.
  call("setSourceAsset", bytesOf("assets/a.mp3"));
  // 0.7 as the IEEE 754 double 0x3FE6666666666666, little-endian.
  call("setSpeed", Bytes{0x66, 0x66, 0x66, 0x66, 0x66, 0x66, 0xE6, 0x3F});
  // The new speed causes no load of its own: this resume still plays the clip that was loaded at
  // 1.
  call("resume", protocol::encodePlayNumber(1));
  call("setSourceAsset", bytesOf("assets/a.mp3"));
  // The channel throws before it stores the value, so the load that follows is still at 0.7.
  EXPECT_THROW(call("setSpeed", protocol::encodeSpeed(2)), std::runtime_error);
  call("setSourceAsset", bytesOf("assets/a.mp3"));
  call("setSpeed", protocol::encodeSpeed(1));
  call("setSourceAsset", bytesOf("assets/a.mp3"));
  EXPECT_EQ(scripted.player->calls, (std::vector<std::string>{"load assets/a.mp3", "resume 1", "load assets/a.mp3 at 0.7",
                                                              "load assets/a.mp3 at 0.7", "load assets/a.mp3"}));
}

TEST_F(PlayerChannelTest, CachesTheBytesOfClipsThatDecodedUntilTheCacheIsCleared) {
  // Answers the host's running total of reads, not the reads of this one call. The failure is
  // swallowed because a clip that does not decode has been read all the same.
  const auto source = [&](std::string_view path) {
    try {
      call("setSourceAsset", bytesOf(path));
    } catch (const std::runtime_error&) {
    }
    return scripted.host.reads;
  };
  EXPECT_EQ(source("assets/a.mp3"), 1);
  // Served from the cache, so the total stays at 1.
  EXPECT_EQ(source("assets/a.mp3"), 1);
  EXPECT_EQ(source("assets/bad.mp3"), 2);
  // Read again, from 2 to 3: the failed load kept the bytes out of the cache.
  EXPECT_EQ(source("assets/bad.mp3"), 3);
  call("clearCache");
  // This clip was cached before the clear, so a fourth read shows that its entry is gone.
  EXPECT_EQ(source("assets/a.mp3"), 4);
}

TEST(ProtocolTest, ReadsOnlyCompletedEventsThatCarryAPlayNumber) {
  // A valid event is nine letters and eight bytes, 17 in all. The refused ones have 9, 16 and 18
  // bytes, and the last has the right length but one wrong letter. Play number 0 must come back as
  // 0, distinct from no number.
  const struct {
    Bytes event;
    std::optional<std::uint64_t> play;
  } cases[] = {
      {protocol::completedEvent(0), 0},
      {protocol::completedEvent(0xfedcba9876543210), 0xfedcba9876543210},
      {bytesOf("completed"), std::nullopt},
      {bytesOf("completed1234567"), std::nullopt},
      {bytesOf("completed123456789"), std::nullopt},
      {bytesOf("completer12345678"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(protocol::completedPlay(c.event), c.play) << std::string(c.event.begin(), c.event.end());
  }
}

TEST(ProtocolTest, AFailureForWantOfSoundCarriesItsCodeBeforeTheReason) {
  // An empty reason still counts as a sound failure: the code stands there with nothing after it,
  // which must read as "" and not as no value.
  const struct {
    std::string message;
    std::optional<std::string> reason;
  } cases[] = {
      {protocol::failureMessage(SoundUnavailable("the sound device went away")), "the sound device went away"},
      {protocol::failureMessage(SoundUnavailable("")), ""},
      {protocol::failureMessage(std::runtime_error("cannot decode assets/a.mp3")), std::nullopt},
      // The code counts only where it stands first.
      {"cannot decode sound-unavailable:x.mp3", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(protocol::soundUnavailableReason(c.message), c.reason) << c.message;
  // A failure of no special kind passes through with its text unchanged.
  EXPECT_EQ(protocol::failureMessage(std::runtime_error("no source is set")), "no source is set");
}

TEST(ProtocolTest, AMissingAssetCarriesItsOwnCodeBeforeTheReason) {
  const std::string missing = protocol::failureMessage(AssetMissing("asset \"assets/a.mp3\" not found in the bundle"));
  EXPECT_EQ(missing, "asset-missing:asset \"assets/a.mp3\" not found in the bundle");
  EXPECT_EQ(protocol::assetMissingReason(missing), "asset \"assets/a.mp3\" not found in the bundle");
  // Each reader answers only to its own code, so a missing asset is not taken for missing sound,
  // nor the other way round below.
  EXPECT_EQ(protocol::soundUnavailableReason(missing), std::nullopt);
  EXPECT_EQ(protocol::assetMissingReason(protocol::failureMessage(SoundUnavailable("gone"))), std::nullopt);
  EXPECT_EQ(protocol::assetMissingReason(protocol::failureMessage(std::runtime_error("cannot decode assets/a.mp3"))),
            std::nullopt);
  // The code counts only where it stands first.
  EXPECT_EQ(protocol::assetMissingReason("cannot decode asset-missing:x.mp3"), std::nullopt);
}

}  // namespace
}  // namespace audio_player
