#pragma once
// What lirra left in its box files, read with the real tessel tool (which reads without taking
// the box's lock, so it can look while lirra runs), and the sentences lirra ships, read from the
// asset folder, to compare them with.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lirra::e2e {

struct Sentence {
  std::int64_t id = -1;
  std::string name;
  std::string value;
  std::int64_t level = 0;
  std::string pronounce;

  bool operator==(const Sentence&) const = default;
};

class BoxFiles {
 public:
  BoxFiles(std::filesystem::path tessel, std::filesystem::path documents, std::filesystem::path scratch)
      : tessel_(std::move(tessel)), documents_(std::move(documents)), scratch_(std::move(scratch)) {}

  // The file of box `name` (box names are stored in lower case).
  std::filesystem::path file(const std::string& name) const;
  bool exists(const std::string& name) const;
  // `tessel dump`: every live entry as its key's JSON text and its value's JSON text.
  std::map<std::string, std::string> dump(const std::string& name) const;
  // The live entries of a sentence box by key; any other value fails the read.
  std::map<std::int64_t, Sentence> sentences(const std::string& name) const;
  // `tessel verify` says every byte belongs to a good frame.
  bool verified(const std::string& name) const;
  // The "frames:" count of `tessel stats`.
  std::int64_t frames(const std::string& name) const;
  std::string bytes(const std::string& name) const;

  // Stores a sentence record through the tool, as another installation might have left it.
  void put(const std::string& box, const Sentence& sentence) const;

  // Each file of the documents folder by name, with its inode and size: a file replaced or
  // written to shows in them.
  std::map<std::string, std::pair<std::uint64_t, std::uint64_t>> identities() const;

 private:
  std::string tool(const std::vector<std::string>& arguments) const;

  std::filesystem::path tessel_;
  std::filesystem::path documents_;
  std::filesystem::path scratch_;
};

// The sentences of asset folder `folder` ("pub", "pub1") as the import makes them from n.txt,
// level 0, from 0 up to the first missing number.
std::vector<Sentence> shippedSentences(const std::filesystem::path& assets, const std::string& folder);

}  // namespace lirra::e2e
