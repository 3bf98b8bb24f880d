/*
 * Builds a temporary lirra installation of any grade size and lists the builds a benchmark runs.
 * The constructor makes the folders, links in the program files, then writes each text and places
 * its two clips, going round the shipped set as often as needed. Everything lies under root_,
 * which the destructor deletes, so paths handed out hold only while the object lives.
 */
#include "host/linux/bench/sentence_bundle.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include "testing/read_file.h"

namespace lirra::bench {

namespace fs = std::filesystem;
using testing::readFile;

namespace {

void writeFile(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Shipped sentence texts 0, 1, ... up to the first missing number.
std::vector<std::string> shippedTexts(const fs::path& folder) {
  std::vector<std::string> texts;
  for (int n = 0; fs::exists(folder / (std::to_string(n) + ".txt")); ++n) {
    texts.push_back(readFile(folder / (std::to_string(n) + ".txt")));
  }
  // An empty list would also make the constructor's n % shippedCount a division by zero.
  if (texts.empty()) throw std::runtime_error("no shipped sentences in " + folder.string());
  return texts;
}

// The shipped text with " n" after its first line, so that generated rows differ.
std::string numbered(const std::string& text, int n) {
  // Stopping at either character keeps a CR LF pair whole: with n = 12, "Hi\r\nthere" becomes "Hi
  // 12\r\nthere".
  const auto end = text.find_first_of("\r\n");
  if (end == std::string::npos) return text + " " + std::to_string(n);
  return text.substr(0, end) + " " + std::to_string(n) + text.substr(end);
}

}  // namespace

fs::path executableDirectory() { return fs::read_symlink("/proc/self/exe").parent_path(); }

std::vector<Build> buildsToCompare() {
  std::vector<Build> builds;
  // An empty variable counts as unset, here and in suffixOf, so labels appear under the same
  // condition that adds the second build.
  if (const char* before = std::getenv("LIRRA_BENCH_BEFORE"); before != nullptr && *before != '\0') {
    if (!fs::exists(fs::path(before) / "lirra")) throw std::runtime_error(std::string("no lirra in ") + before);
    builds.push_back({"before", before});
  }
  builds.push_back({"now", executableDirectory()});
  return builds;
}

std::string suffixOf(const Build& build) {
  return std::getenv("LIRRA_BENCH_BEFORE") != nullptr && *std::getenv("LIRRA_BENCH_BEFORE") != '\0'
             ? " (" + build.label + ")"
             : "";
}

void linkOrCopy(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  // copy_file refuses an existing target, so a name already taken throws here instead of being
  // overwritten.
  if (error) fs::copy_file(from, to);
}

SentenceBundle::SentenceBundle(const fs::path& binDirectory, int count) {
  std::string pattern = (fs::temp_directory_path() / "lirra_bench_XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  root_ = pattern;
  installation_ = root_ / "install";
  try {
    const fs::path data = installation_ / "data";
    const fs::path assets = bundle() / "assets";
    const fs::path shipped = binDirectory / "data" / "plume_assets" / "assets";
    // This also creates data/, which must exist before app.so is linked into it.
    fs::create_directories(assets / "pub");
    fs::create_directories(bundle() / "fonts");
    for (const char* file : {"lirra", "libplume_linux.so", "libaudio_player_plugin.so"}) {
      linkOrCopy(binDirectory / file, installation_ / file);
    }
    linkOrCopy(binDirectory / "data" / "app.so", data / "app.so");
    for (const auto& font : fs::directory_iterator(binDirectory / "data" / "plume_assets" / "fonts")) {
      linkOrCopy(font.path(), bundle() / "fonts" / font.path().filename());
    }
    for (const char* clip : {"space.mp3", "split.mp3"}) linkOrCopy(shipped / clip, assets / clip);

    const std::vector<std::string> texts = shippedTexts(shipped / "pub");
    const int shippedCount = static_cast<int>(texts.size());
    for (int n = 0; n < count; ++n) {
      const int source = n % shippedCount;
      writeFile(assets / "pub" / (std::to_string(n) + ".txt"), numbered(texts[source], n));
      for (const char* side : {"", "v"}) {
        const std::string clip = std::to_string(n) + side + ".mp3";
        if (n < shippedCount) {
          linkOrCopy(shipped / "pub" / clip, assets / "pub" / clip);
        } else {
          // Here source < shippedCount <= n, so an earlier round has placed the target. With 40
          // shipped, n = 87 links 87v.mp3 to 7v.mp3, a bare name that is looked up beside the
          // link.
          fs::create_symlink(std::to_string(source) + side + ".mp3", assets / "pub" / clip);
        }
      }
    }
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the folder is removed
    // here.
    fs::remove_all(root_);
    throw;
  }
}

SentenceBundle::~SentenceBundle() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

fs::path SentenceBundle::makeFolder(const std::string& name) const {
  const fs::path folder = root_ / name;
  // A second call with the same name wipes what the first one's user left; "install" is taken by
  // the installation itself.
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

}  // namespace lirra::bench
