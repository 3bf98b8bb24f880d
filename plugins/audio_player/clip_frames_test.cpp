// The reference frame counts stay true to the shipped clips as the Linux decoder sees them.

#include "clip_frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "host/linux/e2e/clip_audio.h"

namespace audio_player {
namespace {

namespace fs = std::filesystem;

// Decodes each .mp3 found under the assets folder and compares its frame count with the reference
// table, keyed by the path relative to that folder. Unlisted or differing clips are gathered as
// table rows, so one run reports them all.
TEST(ClipFramesTest, EveryShippedClipDecodesToItsReferenceFrames) {
  std::map<std::string, std::size_t> reference;
  for (const auto& clip : kShippedClipFrames) reference.emplace(clip.path, clip.frames);

  const fs::path assets = LIRRA_ASSETS_DIR;
  std::string rows;
  int clips = 0;
  for (const auto& entry : fs::recursive_directory_iterator(assets)) {
    if (entry.path().extension() != ".mp3") continue;
    ++clips;
    const std::string path = entry.path().lexically_relative(assets).generic_string();
    // The decoded size counts the samples of all channels: with two channels, 2000 samples are
    // 1000 frames.
    const std::size_t frames = lirra::e2e::decodeClip(entry.path()).size() / lirra::e2e::kChannels;
    const auto listed = reference.find(path);
    if (listed == reference.end() || listed->second != frames) {
      rows += "    {\"" + path + "\", " + std::to_string(frames) + "},\n";
    }
    // A listed clip leaves the map even when its count differs, so what remains was not found on
    // disk.
    if (listed != reference.end()) reference.erase(listed);
  }
  EXPECT_GT(clips, 2);
  EXPECT_TRUE(rows.empty()) << "clip_frames.h should hold these rows:\n" << rows;
  for (const auto& [path, frames] : reference) ADD_FAILURE() << "clip_frames.h lists " << path << ", which is not shipped";
}

}  // namespace
}  // namespace audio_player
