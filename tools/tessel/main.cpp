// tessel: inspect and change Tessel box files. See commands.h, or run tessel --help.
#include <iostream>
#include <string>
#include <vector>

#include "tools/tessel/commands.h"

int main(int argc, char** argv) {
  return tessel::tool::runTessel(std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr);
}
