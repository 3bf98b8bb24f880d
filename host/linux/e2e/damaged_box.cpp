/*
 * Reads and rewrites whole box files, inverts a few bytes in the middle of one, and then finds
 * what a recovery left behind: the cut length in its printed lines and the kept copies in the
 * folder. damageTheMiddleOf returns the contents before and after, for comparison once a program
 * has changed the file.
 */
#include "host/linux/e2e/damaged_box.h"

#include <fstream>
#include <iterator>

namespace lirra::e2e {
namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

DamagedBox damageTheMiddleOf(const fs::path& box) {
  DamagedBox damage{.before = bytesOf(box), .damaged = {}, .middle = 0};
  damage.damaged = damage.before;
  damage.middle = damage.damaged.size() / 2;
  for (std::size_t i = damage.middle; i < damage.middle + 16 && i < damage.damaged.size(); ++i) {
    // Inverting every bit makes each byte differ whatever it held. A file of 1000 bytes changes
    // from 500 to 515.
    damage.damaged[i] = static_cast<char>(damage.damaged[i] ^ 0xFF);
  }
  writeBytes(box, damage.damaged);
  return damage;
}

std::optional<std::size_t> cutFromTheLines(const std::string& lines, std::size_t length) {
  // The words around the number keep a length of 500 from matching inside 1500.
  const std::string from = " from " + std::to_string(length) + " to ";
  const std::size_t at = lines.find(from);
  if (at == std::string::npos) return std::nullopt;
  // stoull stops at the first character after the digits, so the rest of the lines does no harm.
  return std::stoull(lines.substr(at + from.size()));
}

std::vector<fs::path> keptCopiesOf(const fs::path& folder, const std::string& boxFile) {
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with(boxFile + ".damaged-")) kept.push_back(entry.path());
  }
  return kept;
}

}  // namespace lirra::e2e
