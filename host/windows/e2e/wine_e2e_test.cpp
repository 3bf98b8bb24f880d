// lirra.exe end to end under Wine, as a Windows user meets it: a fresh prefix, the real program
// of the windows preset's installation on the test display, driven with real input events; its
// box files read with the tessel tool and compared with what the Linux build writes; what it
// plays recorded by ALSA and found by its loudness (Media Foundation decodes the clips, so the
// samples differ from the Linux decoder's in their last bits); the installer, silently in and
// out; and what a real PC brings that a test machine does not: no Media Foundation, the end of
// the session, a Windows older than 10.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "host/linux/e2e/clip_audio.h"
#include "host/linux/e2e/lirra_session.h"
#include "host/linux/e2e/screen.h"
#include "host/windows/e2e/wine_fixture.h"
#include "host/windows/e2e/wine_user.h"
#include "testing/sound_measures.h"

namespace lirra::e2e {
namespace {

namespace fs = std::filesystem;

// The player hands the device the clips' own format, mono; the decoded clips are stereo.
Samples asStereo(const Samples& mono) {
  Samples stereo;
  stereo.reserve(mono.size() * 2);
  for (std::int16_t sample : mono) stereo.insert(stereo.end(), {sample, sample});
  return stereo;
}

// How well the loudness of a recorded clip must follow the decoded one; windows fall up to 10 ms
// apart, which costs a few hundredths.
constexpr double kAgreement = 0.85;

TEST_F(LirraUnderWine, ImportsAsOnLinuxDrawsTheListPlaysARowAndKeepsAMarkAndASpeed) {
  // What the Linux build writes for the same assets.
  LirraSession linux(display());
  {
    auto run = linux.start();
    ASSERT_FALSE(waitForList(*run).pixels.empty()) << run->process().output();
    ASSERT_TRUE(waitForImport(linux.boxes()));
    run->close();
    ASSERT_EQ(run->exitCode(), 0) << run->process().output();
  }

  // The first start imports grade 0 into Documents, byte for byte as on Linux, and a close
  // leaves the closed boxes and nothing else (no lock files).
  {
    auto run = user().startLirra();
    ASSERT_FALSE(waitForList(*run).pixels.empty()) << run->process().output();
    ASSERT_TRUE(waitForImport(user().boxes()));
    run->close();
    ASSERT_EQ(run->exitCode(), 0) << run->process().output();
    EXPECT_EQ(user().documentFiles(), kClosedBoxes);
    for (const std::string& box : kBoxes) EXPECT_EQ(user().boxes().bytes(box), linux.boxes().bytes(box)) << box;
  }

  // A click on the first row (sentence 0) plays its first side, then its second.
  const fs::path assets = LIRRA_ASSETS_DIR;
  const Samples first = decodeClip(assets / "pub/0.mp3");
  const Samples second = decodeClip(assets / "pub/0v.mp3");
  const auto firstSound = withoutSilentEnds(first);
  const auto secondSound = withoutSilentEnds(second);
  std::int64_t marked = -1;
  {
    auto run = user().startLirra();
    const Image list = waitForList(*run);
    ASSERT_FALSE(list.pixels.empty()) << run->process().output();
    run->click({300, rowIconCentres(list).at(0)});
    std::optional<std::size_t> firstAt, secondAt;
    Samples heard;
    EXPECT_TRUE(waitFor([&] {
      heard = asStereo(readRecording(user().recording()));
      firstAt = findByLoudness(heard, firstSound, 0, kAgreement);
      secondAt = firstAt ? findByLoudness(heard, secondSound, *firstAt + firstSound.size(), kAgreement) : std::nullopt;
      return secondAt.has_value();
    })) << "heard " << heard.size() / (kSampleRate * kChannels) << " s; first side "
        << (firstAt ? "found" : "missing") << ", second side " << (secondAt ? "found" : "missing");

    // A mark given in a drill, right before the window closes. The click goes to the view's
    // window and the close to the top-level one, whose messages Wine need not deliver in the
    // order of the X events: the close follows once the mark shows.
    ASSERT_TRUE(markInADrill(*run, run->capture()));
    // "[" three times on the drill display sets 0.7x for the clips to come.
    for (int i = 0; i < 3; ++i) run->key("bracketleft");
    ASSERT_TRUE(waitFor([&] { return user().boxes().dump("optionBox")["\"speed\""] == "0.7"; }));
    run->close();
    ASSERT_EQ(run->exitCode(), 0) << run->process().output();
    EXPECT_EQ(user().documentFiles(), kClosedBoxes);
    for (const auto& [key, sentence] : user().boxes().sentences("listBox")) {
      if (sentence.level != 1) continue;
      EXPECT_EQ(marked, -1) << "more than one sentence marked";
      marked = key;
    }
    ASSERT_NE(marked, -1) << "the mark did not reach the box file";
  }

  // The next start shows the list with the mark kept, and plays at the speed kept: the first
  // row (sentence 0, or 1 when 0 is the one marked) slower at the same pitch.
  fs::remove(user().recording());
  auto run = user().startLirra();
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  run->click({300, rowIconCentres(list).at(0)});
  const std::string firstRow = "pub/" + std::to_string(marked == 0 ? 1 : 0) + ".mp3";
  std::optional<std::span<const std::int16_t>> side;
  Samples heard;
  EXPECT_TRUE(waitFor([&] {
    heard = asStereo(readRecording(user().recording()));
    side = soundBeforePause(heard, kSampleRate);
    return side.has_value();
  })) << "heard " << heard.size() / (kSampleRate * kChannels) << " s";
  if (side) testing::expectPlayedAtSpeed(*side, kChannels, decodeClip(assets / firstRow), kChannels, 0.7);
  run->close();
  ASSERT_EQ(run->exitCode(), 0) << run->process().output();
  EXPECT_EQ(user().boxes().sentences("listBox").at(marked).level, 1);
  EXPECT_EQ(user().boxes().dump("optionBox")["\"speed\""], "0.7");
}

TEST_F(LirraUnderWine, WithoutItsApplicationLibraryItExitsWithTheReasonAndNoWindow) {
  const fs::path bare = user().documents() / "bare";
  fs::create_directories(bare);
  for (const char* file : {"lirra.exe", "plume_windows.dll", "audio_player_plugin.dll", "libSoundTouch.dll"}) {
    fs::copy_file(user().install() / file, bare / file);
  }
  fs::create_directories(bare / "data");
  fs::copy(user().install() / "data" / "plume_assets", bare / "data" / "plume_assets", fs::copy_options::recursive);
  auto run = user().start(bare / "lirra.exe");
  EXPECT_EQ(run->exitCode(), 1) << run->process().output();
  // Standard error is in text mode, where a line ends with CR LF.
  EXPECT_NE(run->process().output().find("Failed to create view controller.\r\n"), std::string::npos)
      << run->process().output();
  EXPECT_EQ(run->window(), 0u);
  fs::remove_all(bare);
  EXPECT_TRUE(user().documentFiles().empty());
}

// The sentences of grade 0 whose mark is set.
std::size_t marksIn(const BoxFiles& boxes) {
  std::size_t marked = 0;
  for (const auto& [key, sentence] : boxes.sentences("listBox")) marked += sentence.level == 1 ? 1 : 0;
  return marked;
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// As on Windows N without the Media Feature Pack: Media Foundation's libraries are not there.
TEST_F(LirraUnderWine, WithoutMediaFoundationItRunsAndAPlayFailsWithTheCauseToldOnce) {
  auto run = user().start(user().install() / "lirra.exe", {},
                          {{"WINEDLLOVERRIDES", "mscoree,mshtml,mfplat,mfreadwrite="}});
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  ASSERT_TRUE(waitForImport(user().boxes()));
  const int first = rowIconCentres(list).at(0);
  const int second = rowIconCentres(list).at(1);
  run->click({300, first});
  constexpr char kCause[] = "Sound needs the Media Feature Pack: mfplat.dll cannot be loaded";
  EXPECT_TRUE(waitFor([&] { return occurrences(run->process().output(), kCause) > 0; })) << run->process().output();
  // A second play fails as well, and the cause is not told again; the marks work.
  run->click({300, second});
  run->drag({300, first}, {1100, first});
  ASSERT_TRUE(waitFor([&] { return marksIn(user().boxes()) == 1; }));
  run->close();
  ASSERT_EQ(run->exitCode(), 0) << run->process().output();
  EXPECT_EQ(occurrences(run->process().output(), kCause), 1u) << run->process().output();
  EXPECT_EQ(user().documentFiles(), kClosedBoxes);
  EXPECT_FALSE(fs::exists(user().recording()) && fs::file_size(user().recording()) > 0) << "something played";
}

// Windows ends the process as soon as WM_ENDSESSION returns, and end_session.exe does the same: a
// mark given right before is in the box file, and no lock file stays behind.
TEST_F(LirraUnderWine, AMarkGivenRightBeforeTheSessionEndsIsKept) {
  const char* tools = std::getenv("LIRRA_WINDOWS_TEST_TOOLS");
  if (tools == nullptr || !fs::exists(fs::path(tools) / "end_session.exe")) {
    GTEST_SKIP() << "LIRRA_WINDOWS_TEST_TOOLS names no folder with end_session.exe (./dev test names one)";
  }
  auto run = user().startLirra();
  const Image list = waitForList(*run);
  ASSERT_FALSE(list.pixels.empty()) << run->process().output();
  ASSERT_TRUE(waitForImport(user().boxes()));
  // The messages would overtake input still on its way: they come once the mark shows.
  ASSERT_TRUE(markInADrill(*run, list));
  auto end = user().start(fs::path(tools) / "end_session.exe");
  ASSERT_EQ(end->exitCode(), 0) << end->process().output();
  EXPECT_NE(end->process().output().find("may end: 1"), std::string::npos) << end->process().output();
  EXPECT_NE(run->exitCode(), -1);
  EXPECT_EQ(user().documentFiles(), kClosedBoxes);
  EXPECT_EQ(marksIn(user().boxes()), 1u);
}

// A second start while the first runs (a double click twice): it says why, brings the first
// window to the front and ends with 0 by itself, leaving the first one's files as they were.
TEST_F(LirraUnderWine, ASecondStartBringsTheFirstWindowForwardAndEnds) {
  auto first = user().startLirra();
  ASSERT_FALSE(waitForList(*first).pixels.empty()) << first->process().output();
  ASSERT_TRUE(waitForImport(user().boxes()));
  const auto filesWhileOpen = user().boxes().identities();

  auto second = user().startLirra();
  EXPECT_EQ(second->exitCode(), 0) << second->process().output();
  EXPECT_NE(second->process().output().find("Lirra is already open.\r\n"), std::string::npos) << second->process().output();
  EXPECT_EQ(user().boxes().identities(), filesWhileOpen) << "the first instance's files must stay as they are";

  ASSERT_FALSE(waitForList(*first).pixels.empty()) << first->process().output();
  first->close();
  EXPECT_EQ(first->exitCode(), 0) << first->process().output();
  EXPECT_EQ(user().documentFiles(), kClosedBoxes);
}

// A Windows older than 10 (the prefix set to Windows 7) gets nothing installed and a program
// that says why instead of a blank window. The message box is closed as a user closes it; what
// it says is on standard error too.
TEST_F(LirraUnderWine, OnWindowsOlderThan10NeitherTheInstallerNorTheProgramGoesOn) {
  const char* setup = std::getenv("LIRRA_WINDOWS_SETUP");
  if (setup == nullptr || !fs::exists(setup)) GTEST_SKIP() << "LIRRA_WINDOWS_SETUP names no installer (./dev test makes one)";
  ASSERT_TRUE(user().setWindowsVersion("win7"));
  struct BackToWindows10 {
    WineUser& user;
    ~BackToWindows10() { EXPECT_TRUE(user.setWindowsVersion("win10")); }
  } backToWindows10{user()};

  const fs::path folder = user().documents() / ".." / "installed-on-7";
  fs::remove_all(folder);
  auto install = user().start(setup, {"/S", "/CurrentUser", "/D=" + WineUser::windowsPath(folder)});
  EXPECT_NE(install->exitCode(), 0) << install->process().output();
  EXPECT_FALSE(fs::exists(folder));

  auto run = user().startLirra();
  EXPECT_TRUE(waitFor([&] { return run->process().output().find("Lirra needs Windows 10 or later.\r\n") != std::string::npos; }))
      << run->process().output();
  // The message box is its window.
  ASSERT_NE(run->window(), 0u) << run->process().output();
  run->close();
  EXPECT_EQ(run->exitCode(), 1) << run->process().output();
  EXPECT_TRUE(user().documentFiles().empty());
}

TEST_F(LirraUnderWine, TheInstallerInstallsSilentlyAndItsUninstallerKeepsTheBoxes) {
  const char* setup = std::getenv("LIRRA_WINDOWS_SETUP");
  if (setup == nullptr || !fs::exists(setup)) GTEST_SKIP() << "LIRRA_WINDOWS_SETUP names no installer (./dev test makes one)";
  // NSIS takes the folder as the last argument, unquoted.
  const fs::path folder = user().documents() / ".." / "installed";
  fs::remove_all(folder);
  {
    auto install = user().start(setup, {"/S", "/CurrentUser", "/D=" + WineUser::windowsPath(folder)});
    ASSERT_EQ(install->exitCode(), 0) << install->process().output();
  }
  for (const char* file : {"lirra.exe", "plume_windows.dll", "audio_player_plugin.dll", "libSoundTouch.dll",
                           "SoundTouch-COPYING.txt", "uninstall.exe", "data/app.so", "data/plume_assets/fonts"}) {
    EXPECT_TRUE(fs::exists(folder / file)) << file;
  }

  auto run = user().start(folder / "lirra.exe");
  ASSERT_FALSE(waitForList(*run).pixels.empty()) << run->process().output();
  ASSERT_TRUE(waitForImport(user().boxes()));
  run->close();
  ASSERT_EQ(run->exitCode(), 0) << run->process().output();

  // The uninstaller runs a copy of itself from the temporary folder and returns at once.
  auto uninstall = user().start(folder / "uninstall.exe", {"/S", "/CurrentUser"});
  ASSERT_EQ(uninstall->exitCode(), 0) << uninstall->process().output();
  EXPECT_TRUE(waitFor([&] { return !fs::exists(folder / "lirra.exe") && !fs::exists(folder / "data"); }));
  EXPECT_EQ(user().documentFiles(), kClosedBoxes);
  fs::remove_all(folder);
}

}  // namespace
}  // namespace lirra::e2e
