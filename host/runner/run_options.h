#pragma once
// The command line of plume_run, the same on every platform:
//
//   plume_run APP_LIBRARY [--title TITLE] [--size WIDTHxHEIGHT] [-- ARGUMENTS...]

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace lirra::runner {

struct RunOptions {
  std::string library;
  std::string title = "Lirra";
  int width = 1280;
  int height = 720;
  std::vector<std::string> arguments;
};

inline void printUsage() {
  std::fputs("usage: plume_run APP_LIBRARY [--title TITLE] [--size WIDTHxHEIGHT] [-- ARGUMENTS...]\n", stderr);
}

// The options of `arguments` (the program's name left out), or nothing after the usage line.
inline std::optional<RunOptions> parseRunOptions(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    printUsage();
    return std::nullopt;
  }
  RunOptions options;
  options.library = arguments[0];
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    const bool hasValue = i + 1 < arguments.size();
    if (option == "--title" && hasValue) {
      options.title = arguments[++i];
    } else if (option == "--size" && hasValue) {
      if (std::sscanf(arguments[++i].c_str(), "%dx%d", &options.width, &options.height) != 2 || options.width <= 0 ||
          options.height <= 0) {
        printUsage();
        return std::nullopt;
      }
    } else if (option == "--") {
      options.arguments.assign(arguments.begin() + static_cast<std::ptrdiff_t>(i) + 1, arguments.end());
      break;
    } else {
      printUsage();
      return std::nullopt;
    }
  }
  return options;
}

}  // namespace lirra::runner
