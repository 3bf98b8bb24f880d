#pragma once
// The base of every end-to-end test: one X display per test program, a fresh user per test, and
// the steps most tests begin with.

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/linux/e2e/box_files.h"
#include "host/linux/e2e/lirra_session.h"
#include "host/linux/e2e/screen.h"
#include "testing/x_display.h"

namespace lirra::e2e {

class LirraEndToEnd : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!display_) display_ = XDisplay::open(whyNoDisplay_);
  }
  static void TearDownTestSuite() { display_.reset(); }

  void SetUp() override {
    if (!display_) GTEST_SKIP() << "no X display for lirra's window: " << whyNoDisplay_;
    session_.emplace(*display_);
    shipped_ = shippedSentences(LIRRA_ASSETS_DIR, "pub");
    ASSERT_GE(shipped_.size(), 40u);
  }
  void TearDown() override { session_.reset(); }

  LirraSession& session() { return *session_; }
  const BoxFiles& boxes() { return session_->boxes(); }

  // The shipped grade-0 sentences by key, with the given keys marked remembered.
  std::map<std::int64_t, Sentence> shippedWithMarks(std::initializer_list<std::int64_t> remembered) const {
    std::map<std::int64_t, Sentence> expected;
    for (const Sentence& s : shipped_) expected[s.id] = s;
    for (std::int64_t id : remembered) expected[id].level = 1;
    return expected;
  }

  // Waits until the list screen shows its rows; returns what it showed (empty on failure).
  static Image waitForList(LirraRun& run) {
    return run.waitUntilShown([](const Image& image) { return showsBar(image) && rowIconCentres(image).size() >= 5; });
  }

  // Waits until grade 0's whole import is in the box file: each of its records is written as
  // the import reaches it, and the test's own checks must not race those writes.
  bool waitForImport() {
    return waitFor([this] { return boxes().exists("listBox") && boxes().sentences("listBox").size() == shipped_.size(); });
  }

  // The files left in the documents folder.
  std::set<std::string> documentFiles() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(session_->documents())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  static inline const std::set<std::string> kClosedBoxes{"listbox.tessel", "listbox1.tessel", "optionbox.tessel"};

  std::vector<Sentence> shipped_;

 private:
  static inline std::unique_ptr<XDisplay> display_;
  static inline std::string whyNoDisplay_;
  std::optional<LirraSession> session_;
};

}  // namespace lirra::e2e
