// A box file damaged between two runs (16 bytes flipped in its middle): the next start cuts it at
// the damage as the store always has, but keeps the bytes it cuts in a file beside it, says so on
// standard error and on the list, and `tessel salvage` reads the intact frames behind the damage
// back out of that file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/linux/e2e/damaged_box.h"
#include "host/linux/e2e/e2e_fixture.h"

namespace lirra::e2e {
namespace {

namespace fs = std::filesystem;

// `tessel salvage FILE`: its standard output (the frames, as JSON lines) and its standard error
// (the summary) apart.
struct Salvaged {
  std::vector<std::string> frames;
  std::string summary;
};

Salvaged salvage(const fs::path& file, const fs::path& scratch) {
  static int runs = 0;
  const fs::path errors = scratch / ("salvage-errors" + std::to_string(++runs) + ".txt");
  const RunResult result = runToEnd("/bin/sh", {"-c", "exec \"$0\" salvage \"$1\" 2>\"$2\"", TESSEL_EXECUTABLE, file.string(), errors.string()},
                                    scratch / ("salvage" + std::to_string(runs)));
  EXPECT_EQ(result.exitCode, 0) << result.output << bytesOf(errors);
  Salvaged salvaged;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty()) salvaged.frames.push_back(line);
  }
  salvaged.summary = bytesOf(errors);
  return salvaged;
}

TEST_F(LirraEndToEnd, DamageInABoxIsSaidOnTheListAndTheBytesItCutsAreKept) {
  {
    auto run = session().start();
    ASSERT_FALSE(waitForList(*run).pixels.empty()) << run->process().output();
    ASSERT_TRUE(waitForImport());
    run->close();
    ASSERT_EQ(run->exitCode(), 0) << run->process().output();
  }
  const fs::path box = boxes().file("listBox");
  ASSERT_GT(bytesOf(box).size(), 1000u);
  const auto [before, damaged, middle] = damageTheMiddleOf(box);

  // Its standard error in a file of its own, to tell it from standard output.
  const fs::path errors = session().scratch() / "lirra-errors.txt";
  const auto started = session().startWithErrorsTo(errors);
  LirraRun& run = *started;
  EXPECT_FALSE(run.waitUntilShown([](const Image& image) { return rowIconCentres(image).size() >= 5 && showsDamageBanner(image); })
                   .pixels.empty())
      << run.process().output() << bytesOf(errors);

  // The box file is cut at the damage, and nowhere past it.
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
  // The kept copy, beside it, holds exactly the bytes cut off.
  const std::vector<fs::path> kept = keptCopiesOf(session().documents(), "listbox.tessel");
  ASSERT_EQ(kept.size(), 1u);
  const std::string name = kept[0].filename().string();
  EXPECT_EQ(name.size(), std::string("listbox.tessel.damaged-20261218T122530Z").size()) << name;
  EXPECT_TRUE(name.ends_with("Z")) << name;
  EXPECT_EQ(bytesOf(kept[0]), damaged.substr(cutAt));

  // The recovery lines are on standard error, and not on standard output.
  EXPECT_NE(said.find("Recovering corrupted box.\n"), std::string::npos) << said;
  EXPECT_NE(said.find("Cut " + box.string() + " from " + std::to_string(damaged.size()) + " to " + std::to_string(cutAt) +
                      " bytes, at its first frame that could not be read.\n"),
            std::string::npos)
      << said;
  EXPECT_NE(said.find("The cut bytes are kept in " + kept[0].string() + ".\n"), std::string::npos) << said;
  EXPECT_EQ(run.process().output().find("Recovering corrupted box."), std::string::npos) << run.process().output();

  // The intact frames behind the damage come back out of the kept copy: every frame of the cut
  // part as it was before the damage (a clean run of frames from the cut on) that lies wholly
  // behind the flipped bytes.
  const fs::path original = session().scratch() / "tail-before-damage";
  writeBytes(original, before.substr(cutAt));
  const Salvaged clean = salvage(original, session().scratch());
  const Salvaged recovered = salvage(kept[0], session().scratch());
  std::vector<std::string> behind;
  for (const std::string& frame : clean.frames) {
    const std::size_t offset = std::stoull(frame.substr(frame.find(':') + 1));
    if (cutAt + offset >= middle + 16) behind.push_back(frame);
  }
  ASSERT_GE(behind.size(), 1u) << clean.summary;
  std::vector<std::string> recoveredBehind;
  for (const std::string& frame : recovered.frames) {
    if (std::find(behind.begin(), behind.end(), frame) != behind.end()) recoveredBehind.push_back(frame);
  }
  EXPECT_EQ(recoveredBehind, behind) << recovered.summary;
  EXPECT_NE(recovered.summary.find("frames recovered: "), std::string::npos) << recovered.summary;

  run.close();
  EXPECT_EQ(run.exitCode(), 0) << run.process().output() << bytesOf(errors);
}

}  // namespace
}  // namespace lirra::e2e
