// Failures a learner meets, said on screen and on standard error instead of a screen that waits
// for ever: boxes that cannot be opened (the reason stands where the loading text would), and no
// sound device (a line at the foot of the list; a drill ends with it; the next play tries again).

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "host/linux/e2e/clip_audio.h"
#include "host/linux/e2e/e2e_fixture.h"

namespace lirra::e2e {
namespace {

namespace fs = std::filesystem;

// Waits until lirra has written `line` to its standard error (or output).
bool said(LirraRun& run, const std::string& line) {
  return waitFor([&] { return run.process().output().find(line + "\n") != std::string::npos; });
}

struct StoreCase {
  const char* name;
  // Makes the fault in the session's scratch folder; gives the environment's changes and sets the
  // line expected.
  std::function<std::map<std::string, std::string>(const fs::path& scratch, std::string& line)> prepare;
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.name; }

class StoreFailure : public LirraEndToEnd, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(StoreFailure, IsSaidInPlaceOfTheLoadingText) {
  std::string line;
  const auto changes = GetParam().prepare(session().scratch(), line);
  auto run = session().startWith(changes);
  EXPECT_FALSE(run->waitUntilShown([](const Image& image) {
                    return showsBar(image) && centredTextWidth(image) > kWiderThanLoading;
                  })
                   .pixels.empty())
      << run->process().output();
  EXPECT_TRUE(said(*run, line)) << run->process().output();
  run->close();
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoreFailure,
    ::testing::Values(
        StoreCase{"EmptyHome",
                  [](const fs::path&, std::string& line) {
                    line = "Lirra cannot open its files in your documents folder: HOME is not set: no documents folder";
                    return std::map<std::string, std::string>{{"HOME", ""}};
                  }},
        StoreCase{"DocumentsFolderCannotBeMade",
                  [](const fs::path& scratch, std::string& line) {
                    // A home that is a file.
                    const fs::path home = scratch / "home-file";
                    std::ofstream(home) << "not a folder";
                    line = "Lirra cannot open its files in your documents folder: cannot make the folder " +
                           (home / "Documents").string() + ": Not a directory";
                    return std::map<std::string, std::string>{{"HOME", home.string()}};
                  }},
        StoreCase{"DocumentsFolderCannotBeWritten",
                  [](const fs::path& scratch, std::string& line) {
                    // The user's documents folder named as one no one may write to, not even root:
                    // the system's reason is what trying it here meets.
                    const fs::path home = scratch / "home";
                    fs::create_directories(home / ".config");
                    std::ofstream(home / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"/sys\"\n";
                    const int fd = ::open("/sys/optionbox.lock", O_WRONLY | O_CREAT | O_TRUNC, 0644);
                    EXPECT_LT(fd, 0) << "/sys takes files here";
                    line = std::string("Lirra cannot open its files in /sys: ") + std::strerror(errno);
                    if (fd >= 0) ::close(fd);
                    return std::map<std::string, std::string>{};
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

struct SoundCase {
  const char* name;
  std::map<std::string, std::string> environment;
  std::string line;
};

void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

class NoSound : public LirraEndToEnd, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(NoSound, EndsTheDrillWithALineAtTheFootOfTheList) {
  auto run = session().startWith(GetParam().environment);
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  const auto randomPlay = bottomRightButton(list);
  ASSERT_TRUE(randomPlay.has_value());
  run->click(*randomPlay);
  EXPECT_FALSE(run->waitUntilShown([](const Image& image) {
                    return rowIconCentres(image).size() >= 5 && showsSoundFailureLine(image);
                  })
                   .pixels.empty())
      << run->process().output();
  EXPECT_TRUE(said(*run, GetParam().line)) << run->process().output();
  run->close();
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoSound,
    ::testing::Values(SoundCase{"NoDriver",
                                {{"SDL_AUDIODRIVER", "nosuchdriver"}},
                                "No sound device: Audio target 'nosuchdriver' not available"},
                      // The device opens, and the disk driver's first write fails: SDL takes it as
                      // unplugged, in the middle of the drill's first step.
                      SoundCase{"DeviceLostInADrill",
                                {{"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", "/dev/full"}},
                                "No sound device: the sound device went away"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LirraEndToEnd, ASoundDeviceThatComesLaterIsHeardOnTheNextPlay) {
  // The device's file is in a folder that is not there yet.
  const fs::path folder = session().scratch() / "later";
  const fs::path recording = folder / "device.raw";
  auto run = session().start(recording);
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  const int row = rowIconCentres(list).at(0);
  run->click({300, row});
  EXPECT_FALSE(run->waitUntilShown(showsSoundFailureLine).pixels.empty()) << run->process().output();
  EXPECT_TRUE(said(*run, "No sound device: Couldn't open " + recording.string())) << run->process().output();

  // Plugged in: the next tap plays the sentence's first side, and the line goes.
  fs::create_directories(folder);
  run->click({300, row});
  const Samples first = decodeClip(fs::path(LIRRA_ASSETS_DIR) / "pub/0.mp3");
  const auto firstSound = withoutSilentEnds(first);
  EXPECT_TRUE(waitFor([&] { return findSamples(readRecording(recording), firstSound, 0).has_value(); }));
  EXPECT_FALSE(run->waitUntilShown([](const Image& image) { return !showsSoundFailureLine(image); }).pixels.empty());
  run->close();
  EXPECT_EQ(run->exitCode(), 0) << run->process().output();
}

}  // namespace
}  // namespace lirra::e2e
