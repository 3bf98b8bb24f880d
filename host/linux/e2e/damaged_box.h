#pragma once
// The steps the end-to-end tests of a damaged box share, on Linux and under Wine: 16 bytes flipped
// in the middle of a box file a real session wrote, where the next open said it cut the file, and
// the copies of the cut bytes the store keeps beside it.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace lirra::e2e {

// A file's bytes; empty when it cannot be read (yet): for checks that wait for a file a program
// writes, and for failure messages.
std::string bytesOf(const std::filesystem::path& path);
void writeBytes(const std::filesystem::path& path, const std::string& bytes);

struct DamagedBox {
  std::string before;   // the file as the session left it
  std::string damaged;  // as it is now
  std::size_t middle;   // where the 16 flipped bytes start
};

// Flips 16 bytes in the middle of `box`.
DamagedBox damageTheMiddleOf(const std::filesystem::path& box);

// The length the open cut a file of `length` bytes to, read from the recovery lines it wrote
// ("… from <length> to <cut> bytes, …"); nothing when they do not say.
std::optional<std::size_t> cutFromTheLines(const std::string& lines, std::size_t length);

// The copies of cut bytes kept beside `boxFile` ("listbox.tessel") in `folder`.
std::vector<std::filesystem::path> keptCopiesOf(const std::filesystem::path& folder, const std::string& boxFile);

}  // namespace lirra::e2e
