#pragma once
// The tool run in-process by the tests, as its main runs it: what it exits with and what it
// wrote to each stream.

#include <sstream>
#include <string>
#include <vector>

#include "tools/tessel/commands.h"

namespace tessel::tool {

struct Result {
  int status;
  std::string out;
  std::string err;
};

inline Result tessel(std::vector<std::string> args) {
  std::ostringstream out;
  std::ostringstream err;
  const int status = runTessel(args, out, err);
  return {status, out.str(), err.str()};
}

}  // namespace tessel::tool
