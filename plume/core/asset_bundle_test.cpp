/*
 * Checks reading and confinement against real files in a temporary folder. Each test gets a fresh
 * tree with a bundle and, beside it, a folder holding a file that must stay out of reach. The
 * tests then read through paths and links that stay inside the bundle, or try ones that lead out,
 * are missing or name a folder.
 */
#include "plume/core/asset_bundle.h"

#include <gtest/gtest.h>

#include <random>

#include <filesystem>
#include <fstream>
#include <string>

namespace plume {
namespace {

namespace fs = std::filesystem;

class AssetBundleTest : public testing::Test {
 protected:
  void SetUp() override {
    // Unique per run: other test processes may use the temporary folder at the same time.
    base_ = fs::temp_directory_path() / ("plume_assets_" + std::to_string(std::random_device{}()));
    fs::remove_all(base_);
    fs::create_directories(base_ / "bundle/assets/pub");
    fs::create_directories(base_ / "outside");
    write(base_ / "bundle/assets/pub/1.txt", "first\nsecond\n");
    // The length is given because the bytes include a zero, at which a plain literal would be cut
    // to two bytes.
    write(base_ / "bundle/assets/split.mp3", std::string("\xff\xfb\x00\x01", 4));
    write(base_ / "outside/secret.txt", "secret");
  }
  void TearDown() override { fs::remove_all(base_); }

  // Windows may refuse links to an unprivileged user; the confinement by name is tested anyway.
  static bool link(const fs::path& target, const fs::path& link, bool directory = false) {
    std::error_code error;
    // Windows tells links to folders from links to files, so the kind has to be named.
    if (directory) {
      fs::create_directory_symlink(target, link, error);
    } else {
      fs::create_symlink(target, link, error);
    }
#if defined(_WIN32)
    // Here a refused link is reported to the caller, which leaves out what depends on it;
    // elsewhere it fails the test.
    return !error;
#else
    EXPECT_FALSE(error) << error.message();
    return true;
#endif
  }

  static void write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
  }

  fs::path base_;
};

TEST_F(AssetBundleTest, ReadsTextAndBytesInsideTheBundle) {
  AssetBundle bundle(base_ / "bundle");
  EXPECT_EQ(bundle.readText("assets/pub/1.txt"), "first\nsecond\n");
  EXPECT_EQ(bundle.readBytes("assets/split.mp3"), (std::vector<std::uint8_t>{0xff, 0xfb, 0x00, 0x01}));
  // A harmless detour that stays inside is still inside.
  EXPECT_EQ(bundle.readText("assets/./pub/1.txt"), "first\nsecond\n");
}

TEST_F(AssetBundleTest, RefusesPathsThatLeaveOrAreMissing) {
  const bool links = link(base_ / "outside/secret.txt", base_ / "bundle/assets/escape.txt") &&
                     link(base_ / "outside", base_ / "bundle/assets/outdir", true);

  // The paths with ".." fail on their text alone, "assets/.." included, though it names the
  // bundle's own root. The two link paths look harmless and are caught only once resolved:
  // "assets/outdir/secret.txt" leads to "outside/secret.txt".
  const struct {
    std::string path;
    std::string message;  // a part of the error's text
  } cases[] = {
      {"", "empty"},
      {"../outside/secret.txt", "leaves the bundle"},
      {"assets/../../outside/secret.txt", "leaves the bundle"},
      {"assets/pub/../../../outside/secret.txt", "leaves the bundle"},
      {"assets/..", "leaves the bundle"},
      {"/etc/passwd", "is absolute"},
      {(base_ / "outside/secret.txt").string(), "is absolute"},
      {"assets/escape.txt", "links out of the bundle"},
      {"assets/outdir/secret.txt", "links out of the bundle"},
      {"assets/none.mp3", "not found"},
      {"assets/pub", "is not a file"},
  };
  AssetBundle bundle(base_ / "bundle");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Without links these two paths don't exist and would be reported as not found instead.
    if (!links && c.message == "links out of the bundle") continue;
    try {
      bundle.readBytes(c.path);
      // Reached only if nothing was thrown; an exception of another type than AssetError is not
      // caught here and fails the test as well.
      ADD_FAILURE() << "read succeeded";
    } catch (const AssetError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

TEST_F(AssetBundleTest, FollowsLinksThatStayInside) {
  if (!link(base_ / "bundle/assets/pub/1.txt", base_ / "bundle/assets/alias.txt")) GTEST_SKIP() << "no links";
  // The alias resolves to "assets/pub/1.txt", still below the root, so being a link is no ground
  // for refusal.
  EXPECT_EQ(AssetBundle(base_ / "bundle").readText("assets/alias.txt"), "first\nsecond\n");
}

}  // namespace
}  // namespace plume
