#pragma once
// A throw-away installation of Lirra whose grade 0 holds a chosen number of generated sentences,
// for benchmarks that must vary the grade's size.
//
// The layout is the installed one: the executable and the two libraries side by side, data/app.so
// and data/plume_assets/ with the fonts and the assets/ folder. Sentence n's text is shipped
// sentence n mod S (S = the shipped count) with " n" appended to its first line, so every row
// differs; its clips are the shipped sentence's clips. Files are hard links where the file system
// allows it (the bundle is then made in milliseconds) and copies otherwise; clips of repeated
// sentences are links to the first copy inside the bundle, which the asset bundle accepts because
// they do not lead out of it.

#include <filesystem>
#include <string>
#include <vector>

namespace lirra::bench {

// The folder of the running executable (the build's bin/, where the product lies too).
std::filesystem::path executableDirectory();

// A build whose product a benchmark runs: its name in the figures and its bin/ folder.
struct Build {
  std::string label;
  std::filesystem::path bin;
};

// The builds a benchmark compares: its own ("now"), and first, when LIRRA_BENCH_BEFORE names the
// bin/ folder of another build (./dev bench --before REF makes one), that one ("before"), so that
// each figure is printed beside the figure before, measured in the same run under the same load.
std::vector<Build> buildsToCompare();
// " (label)" when the builds are compared, else nothing: for the figures' names.
std::string suffixOf(const Build& build);

class SentenceBundle {
 public:
  // Makes a fresh temporary folder with an installation built from `binDirectory` (bin/lirra,
  // its libraries and bin/data) and `count` generated grade-0 sentences. Throws on any failure.
  SentenceBundle(const std::filesystem::path& binDirectory, int count);
  // Removes the folder and everything in it.
  ~SentenceBundle();
  SentenceBundle(const SentenceBundle&) = delete;
  SentenceBundle& operator=(const SentenceBundle&) = delete;

  // The installation's folder: lirra lies here, the bundle under data/plume_assets.
  const std::filesystem::path& installation() const { return installation_; }
  std::filesystem::path executable() const { return installation_ / "lirra"; }
  std::filesystem::path bundle() const { return installation_ / "data" / "plume_assets"; }
  // A fresh empty folder inside the temporary folder, e.g. for a HOME.
  std::filesystem::path makeFolder(const std::string& name) const;

 private:
  std::filesystem::path root_;
  std::filesystem::path installation_;
};

// Makes `to` the same file as `from`: a hard link, or a copy across file systems.
void linkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace lirra::bench
