#pragma once
// How a sentence text asset is cut into lines before it becomes a record.

#include <string>
#include <string_view>
#include <vector>

namespace lirra {

// Removes every carriage return, then replaces each pair of consecutive line feeds by one (left
// to right, without overlap, so three in a row become two), then splits at every line feed. The
// pieces, empty ones included, are the lines: "a\nb\n" has the three lines "a", "b" and "".
std::vector<std::string> splitAssetLines(std::string_view text);

}  // namespace lirra
