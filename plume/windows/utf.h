#pragma once
// UTF-8 to UTF-16 with the offset maps between the two: DirectWrite counts UTF-16 code units,
// the toolkit counts UTF-8 bytes.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plume::windows {

// The code point starting at byte `at` and its length in bytes. A byte that does not start a
// valid sequence decodes as U+FFFD of length 1.
std::pair<char32_t, std::size_t> decodeUtf8(std::string_view text, std::size_t at);

struct Utf16Text {
  std::wstring text;
  // utf16Of[byte] for every byte offset 0..size (a byte inside a sequence maps to its start);
  // utf8Of[unit] for every UTF-16 offset 0..size (a low surrogate maps to its pair's start).
  std::vector<std::size_t> utf16Of;
  std::vector<std::size_t> utf8Of;
};

Utf16Text toUtf16(std::string_view text);

// `text` as UTF-16 for the system's calls (window titles, the clipboard); an invalid sequence
// becomes U+FFFD.
std::wstring wideOf(std::string_view text);

}  // namespace plume::windows
