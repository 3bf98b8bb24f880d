#pragma once
// A report file that an application library under test writes line by line, and its test reads
// when the program has ended.

#include <fstream>
#include <string>
#include <utility>

namespace lirra::testing {

class ReportFile {
 public:
  explicit ReportFile(std::string path) : path_(std::move(path)) {}
  void line(const std::string& text) const { std::ofstream(path_, std::ios::app) << text << '\n'; }

 private:
  std::string path_;
};

}  // namespace lirra::testing
