#pragma once
// The base of every lirra.exe test under Wine: one display and one Wine user (a prefix of its
// own) per test program, a Documents folder emptied before each test, and the steps most tests
// begin with.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/linux/e2e/box_files.h"
#include "host/linux/e2e/lirra_session.h"
#include "host/linux/e2e/screen.h"
#include "host/windows/e2e/wine_user.h"
#include "testing/x_display.h"

namespace lirra::e2e {

inline const std::vector<std::string> kClosedBoxes{"listbox.tessel", "listbox1.tessel", "optionbox.tessel"};
inline const std::vector<std::string> kBoxes{"listBox", "listBox1", "optionBox"};

// Waits until the list screen shows its rows; returns what it showed (empty on failure).
inline Image waitForList(LirraRun& run) {
  return run.waitUntilShown([](const Image& image) { return showsBar(image) && rowIconCentres(image).size() >= 5; });
}

// From the list, starts a drill and marks its first sentence with the Mark button; succeeds once
// the mark shows (the button's icon turns from a heart into an undo arrow).
inline ::testing::AssertionResult markInADrill(LirraRun& run, const Image& list) {
  const auto randomPlay = bottomRightButton(list);
  if (!randomPlay) return ::testing::AssertionFailure() << "no Random play button";
  run.click(*randomPlay);
  const Image drill = run.waitUntilShown(showsDrill);
  if (drill.pixels.empty()) return ::testing::AssertionFailure() << "no drill display: " << run.process().output();
  const auto mark = drillMarkButton(drill);
  if (!mark) return ::testing::AssertionFailure() << "no Mark button";
  run.click(*mark);
  constexpr int kIconSquare = 20;
  if (run.waitUntilShown([&](const Image& image) { return iconChanged(image, drill, *mark, kIconSquare); })
          .pixels.empty()) {
    return ::testing::AssertionFailure() << "the mark did not show: " << run.process().output();
  }
  return ::testing::AssertionSuccess();
}

class LirraUnderWine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const auto install = WineUser::installation(skipBecause_);
    if (!install) return;
    display_ = XDisplay::open(whyNot_);
    if (display_) user_ = WineUser::make(*display_, *install, whyNot_);
  }
  static void TearDownTestSuite() {
    user_.reset();
    display_.reset();
  }
  void SetUp() override {
    // Run from plain ctest, without the installation ./dev test stages, there is nothing to test;
    // with it, a prefix or display that cannot be had is a failure.
    if (!skipBecause_.empty()) GTEST_SKIP() << skipBecause_;
    ASSERT_NE(user_, nullptr) << whyNot_;
    user_->forget();
    shipped_ = shippedSentences(LIRRA_ASSETS_DIR, "pub");
    ASSERT_GE(shipped_.size(), 40u);
  }

  WineUser& user() { return *user_; }
  XDisplay& display() { return *display_; }

  // Waits until grade 0's whole import is in the box file.
  bool waitForImport(const BoxFiles& boxes) {
    return waitFor([&] { return boxes.exists("listBox") && boxes.sentences("listBox").size() == shipped_.size(); });
  }

  std::vector<Sentence> shipped_;

 private:
  static inline std::unique_ptr<XDisplay> display_;
  static inline std::unique_ptr<WineUser> user_;
  static inline std::string whyNot_;
  static inline std::string skipBecause_;
};

}  // namespace lirra::e2e
