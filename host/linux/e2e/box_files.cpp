/*
 * Reads and writes box files by running the tessel tool and parsing what it prints. A box name
 * becomes a path in file(), tool() runs the command and throws when it fails, and the readers turn
 * its output into maps, numbers or sentences. Two jobs bypass the tool: identities() and bytes()
 * look at the files directly. shippedSentences() builds the expected records from the assets in
 * the same Sentence form, so both sides compare with ==.
 */
#include "host/linux/e2e/box_files.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "testing/child_process.h"
#include "testing/read_file.h"
#include "tools/tessel/json.h"

namespace lirra::e2e {
namespace fs = std::filesystem;
using testing::readFile;
using tessel::tool::Json;
using tessel::tool::parseJson;
using tessel::tool::toJson;

namespace {

// Returns a reference obtained from `object`, so the caller keeps that Json alive while using it.
const Json& required(const Json& object, std::string_view name) {
  const Json* member = object.member(name);
  if (member == nullptr) throw std::runtime_error("no \"" + std::string(name) + "\" in " + toJson(object));
  return *member;
}

Sentence sentenceOf(const Json& value) {
  const Json& fields = required(value, "$sentence");
  // The order must follow Sentence's field order, since the values are matched by position.
  return {required(fields, "id").integer, required(fields, "name").string, required(fields, "value").string,
          required(fields, "level").integer, required(fields, "pronounce").string};
}

}  // namespace

fs::path BoxFiles::file(const std::string& name) const {
  std::string lower = name;
  // "listBox" gives listbox.tessel. The unsigned char matters because tolower is undefined for
  // negative values other than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return documents_ / (lower + ".tessel");
}

bool BoxFiles::exists(const std::string& name) const { return fs::exists(file(name)); }

std::string BoxFiles::tool(const std::vector<std::string>& arguments) const {
  // Each call passes the same scratch path for the output, so calls are meant to run one after the
  // other.
  const testing::RunResult result = testing::runToEnd(tessel_, arguments, scratch_ / "tessel.out");
  if (result.exitCode != 0) {
    throw std::runtime_error("tessel " + arguments.front() + " failed (" + std::to_string(result.exitCode) +
                             "): " + result.output);
  }
  return result.output;
}

std::map<std::string, std::string> BoxFiles::dump(const std::string& name) const {
  std::map<std::string, std::string> entries;
  std::istringstream lines(tool({"dump", file(name).string()}));
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    const Json entry = parseJson(line);
    // Writing both parts out again gives them one spelling whatever the tool's spacing; a string
    // key keeps its quotes, as in "\"grade\"". If a key came twice, the later line would win.
    entries[toJson(required(entry, "key"))] = toJson(required(entry, "value"));
  }
  return entries;
}

std::map<std::int64_t, Sentence> BoxFiles::sentences(const std::string& name) const {
  std::map<std::int64_t, Sentence> records;
  // Integer keys put record 2 before record 10, where dump()'s text keys sort "10" first.
  for (const auto& [key, value] : dump(name)) records[parseJson(key).integer] = sentenceOf(parseJson(value));
  return records;
}

// A non-zero exit throws from tool(), so false means the tool succeeded but printed something
// other than ok.
bool BoxFiles::verified(const std::string& name) const { return tool({"verify", file(name).string()}) == "ok\n"; }

std::int64_t BoxFiles::frames(const std::string& name) const {
  std::istringstream lines(tool({"stats", file(name).string()}));
  for (std::string line; std::getline(lines, line);) {
    // The prefix is 8 characters long, so "frames: 42" leaves "42".
    if (line.starts_with("frames: ")) return std::stoll(line.substr(8));
  }
  throw std::runtime_error("tessel stats printed no frame count");
}

std::string BoxFiles::bytes(const std::string& name) const { return readFile(file(name)); }

std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> BoxFiles::identities() const {
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> found;
  for (const auto& entry : fs::directory_iterator(documents_)) {
    struct stat status {};
    // An entry whose stat fails, such as a file deleted since it was listed, is left out rather
    // than failing the call.
    if (::stat(entry.path().c_str(), &status) == 0) found[entry.path().filename()] = {status.st_ino, status.st_size};
  }
  return found;
}

void BoxFiles::put(const std::string& box, const Sentence& s) const {
  const Json record = Json::object({{"$sentence", Json::object({{"id", Json::of(s.id)},
                                                                {"name", Json::of(s.name)},
                                                                {"value", Json::of(s.value)},
                                                                {"level", Json::of(s.level)},
                                                                {"pronounce", Json::of(s.pronounce)}})}});
  // Unlike dump, put takes the folder and the box name instead of a file path. The key is the
  // record's own id, so the two agree.
  tool({"put", documents_.string(), box, std::to_string(s.id), toJson(record)});
}

std::vector<Sentence> shippedSentences(const fs::path& assets, const std::string& folder) {
  std::vector<Sentence> sentences;
  for (std::int64_t n = 0;; ++n) {
    const fs::path path = assets / folder / (std::to_string(n) + ".txt");
    // The first gap ends the set; with no 0.txt the result is empty, not an error.
    if (!fs::exists(path)) break;
    // The shipped files are three lines, each ending in a line feed; a file of another shape is
    // a content fault the comparison should not paper over.
    std::istringstream text(readFile(path));
    std::vector<std::string> lines;
    // getline drops the line feeds, so an extra blank line at the end counts as a fourth line and
    // is rejected below.
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    if (lines.size() != 3) throw std::runtime_error(path.string() + " is not three lines");
    sentences.push_back({n, lines[0], lines[1], 0, lines[2]});
  }
  return sentences;
}

}  // namespace lirra::e2e
