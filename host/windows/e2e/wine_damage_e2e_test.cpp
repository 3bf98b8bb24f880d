// lirra.exe under Wine with a damaged box file, as on Linux (host/linux/e2e/damage_e2e_test.cpp):
// the box file made by a real session gets 16 bytes flipped in its middle; the next start cuts it
// at the damage, keeps the bytes it cut in a file beside it, says so on standard error and says on
// the list that damage was found.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "host/linux/e2e/damaged_box.h"
#include "host/windows/e2e/wine_fixture.h"

namespace lirra::e2e {
namespace {

namespace fs = std::filesystem;

TEST_F(LirraUnderWine, TheCutBytesAreKeptBesideTheBoxAndTheRecoveryIsSaidOnStandardError) {
  {
    auto run = user().startLirra();
    ASSERT_FALSE(waitForList(*run).pixels.empty()) << run->process().output();
    ASSERT_TRUE(waitForImport(user().boxes()));
    run->close();
    ASSERT_EQ(run->exitCode(), 0) << run->process().output();
  }
  const fs::path box = user().boxes().file("listBox");
  ASSERT_GT(bytesOf(box).size(), 1000u);
  const auto [before, damaged, middle] = damageTheMiddleOf(box);

  // Standard error in a file of its own; exec keeps the pid whose window the run looks for.
  const fs::path folder = user().documents().parent_path() / "damaged-run";
  fs::create_directories(folder);
  const fs::path errors = folder / "errors.txt";
  LirraRun run(display(), "/bin/sh",
               {"-c", "exec wine \"$0\" 2>\"$1\"", (user().install() / "lirra.exe").string(), errors.string()},
               user().environment(), folder);
  EXPECT_FALSE(run.waitUntilShown([](const Image& image) { return rowIconCentres(image).size() >= 5 && showsDamageBanner(image); })
                   .pixels.empty())
      << run.process().output() << bytesOf(errors);

  // Where the file was cut, as standard error says: the import that follows the open writes the
  // sentences whose records the cut took behind it again, so the file's length tells no more.
  ASSERT_TRUE(waitFor([&] { return bytesOf(errors).find("The cut bytes are kept in") != std::string::npos; }))
      << bytesOf(errors);
  const std::string said = bytesOf(errors);
  const std::optional<std::size_t> cut = cutFromTheLines(said, damaged.size());
  ASSERT_TRUE(cut.has_value()) << said;
  const std::size_t cutAt = *cut;
  EXPECT_LE(cutAt, middle);
  EXPECT_EQ(before.substr(0, cutAt), damaged.substr(0, cutAt));
  const std::vector<fs::path> kept = keptCopiesOf(user().documents(), "listbox.tessel");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(bytesOf(kept[0]), damaged.substr(cutAt));

  EXPECT_NE(said.find("Recovering corrupted box."), std::string::npos) << said;
  EXPECT_NE(said.find("listbox.tessel from " + std::to_string(damaged.size()) + " to " + std::to_string(cutAt) +
                      " bytes, at its first frame that could not be read."),
            std::string::npos)
      << said;
  // A Windows path, beside the box file's.
  EXPECT_NE(said.find("\\" + kept[0].filename().string() + "."), std::string::npos) << said;
  EXPECT_EQ(run.process().output().find("Recovering corrupted box."), std::string::npos) << run.process().output();

  run.close();
  EXPECT_EQ(run.exitCode(), 0) << run.process().output() << said;
  // The closed boxes and the kept copy: no lock file.
  std::vector<std::string> files = user().documentFiles();
  EXPECT_EQ(files, (std::vector<std::string>{"listbox.tessel", kept[0].filename().string(), "listbox1.tessel",
                                             "optionbox.tessel"}));
}

}  // namespace
}  // namespace lirra::e2e
