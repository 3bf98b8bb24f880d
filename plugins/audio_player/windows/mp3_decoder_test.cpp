// Media Foundation decodes the shipped clips to as many frames as the Linux decoder does.

#include "mp3_decoder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "clip_frames.h"

namespace audio_player {
namespace {

// Runs real MP3 files and then bytes without audio through Mp3Decoder::decode, each test keeping
// one decoder across its loop so that later decodes reuse the started Media Foundation. A file
// that cannot be opened throws here and fails the test.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Mp3DecoderTest, ShippedClipsDecodeToTheFramesTheyDecodeToOnLinux) {
  Mp3Decoder decoder;
  for (const auto& clip : kShippedClipFrames) {
    SCOPED_TRACE(clip.path);
    const Pcm pcm = decoder.decode(readFile(std::filesystem::path(LIRRA_ASSETS_DIR) / clip.path));
    EXPECT_EQ(pcm.sampleRate, 44100u);
    EXPECT_EQ(pcm.channels, 1u);
    // decode() rejects zero channels, so this remainder is defined even when the check above
    // fails.
    EXPECT_EQ(pcm.samples.size() % pcm.channels, 0u);
    // One frame of difference passes either way: for 1000 expected, 999 to 1001. Adding on both
    // sides avoids a subtraction that could wrap below zero.
    EXPECT_LE(pcm.frames(), clip.frames + 1);
    EXPECT_GE(pcm.frames() + 1, clip.frames);
  }
}

TEST(Mp3DecoderTest, BytesThatHoldNoAudioFailWithAMessage) {
  const std::string text = "assets/pub/0.txt is text, not audio";
  const std::vector<std::vector<std::uint8_t>> cases = {
      {},
      {text.begin(), text.end()},
      std::vector<std::uint8_t>(4096, 0),
  };
  Mp3Decoder decoder;
  for (const auto& bytes : cases) {
    SCOPED_TRACE(bytes.size());
    try {
      const Pcm pcm = decoder.decode(bytes);
      // decode() throws rather than return an empty Pcm, so getting here means samples came out.
      ADD_FAILURE() << "decoded " << pcm.frames() << " frames";
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()), "");
    }
  }
}

}  // namespace
}  // namespace audio_player
