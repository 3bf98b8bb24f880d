#pragma once
// Where a helper program built beside the running test lives.

#include <string>

namespace lirra::testing {

// The UTF-8 path of the program `name` (".exe" added on Windows) in the running executable's
// folder.
std::string executableBeside(const std::string& name);

}  // namespace lirra::testing
