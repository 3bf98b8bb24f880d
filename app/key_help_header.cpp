// Writes the key table (key_table.h) as a C++ header for the Linux host's --help: the host sits
// above the engine and includes no application code, so the table reaches it as text made at
// build time from the one place the keys are defined.
//
//   lirra_key_help_header OUTPUT

#include <fstream>
#include <iostream>
#include <string>

#include "app/key_table.h"

namespace {

// `text` as the body of a C++ string literal.
std::string escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: lirra_key_help_header OUTPUT\n";
    return 2;
  }
  std::ofstream out(argv[1]);
  out << "// Made at build time from app/key_table.h by lirra_key_help_header; do not edit.\n"
      << "#pragma once\n\ninline constexpr const char kLirraKeyHelp[] =\n";
  for (const std::string& line : lirra::keyHelpLines()) out << "    \"" << escaped(line) << "\\n\"\n";
  out << "    \"\";\n";
  out.close();
  if (!out) {
    std::cerr << "lirra_key_help_header: cannot write " << argv[1] << "\n";
    return 1;
  }
  return 0;
}
