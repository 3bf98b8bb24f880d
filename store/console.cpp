/*
 * Puts single lines on the process's standard streams, each flushed before the call returns.
 */
#include "store/console.h"

#include <cstdio>

namespace tessel {

void writeToStandardOutput(std::string_view line) {
  // Written by length, since a string_view need not end in a null character.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void writeToStandardError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace tessel
