#pragma once
// The list screen: the bar (drawer button, "lirra" and the grade with its progress,
// "Synchronize"), the drawer with the two grades and the progress of each, the grade's sentences
// in learning order (or the loading text while there are none) and the "Random play" button; at
// its foot, above that button, what start-up found damaged in the saved marks (until dismissed)
// and why the last play could not be heard.
// Until start-up has opened the boxes (and for good when it could not), its actions do nothing.
//
// Every build of the screen loads the list anew. A swiped row leaves the list at once and comes
// back in its new group with the next load.

#include <memory>
#include <string>

#include "app/my_home_page_state.h"
#include "ui/component.h"
#include "ui/text.h"

namespace lirra {

// Shown, followed by importProgress, while the list is not available.
inline constexpr const char* kLoadingText = "Loading...";
// The rows the drill picks from are marked as such.
inline constexpr int kPickedRows = 15;
inline constexpr const char* kVersionLabel = "0.1-95-gc928216";

struct ListScreen {
  std::shared_ptr<MyHomePageState> controller;
  std::string title;
  static std::unique_ptr<ui::StateBase> createState();
};

// The leading icon of the row at `position` showing a record of `level`.
ui::IconData rowIcon(int position, std::int64_t level);

// A grade's progress in words, as the bar and the drawer show it: "N of M remembered".
std::string progressText(const GradeProgress& progress);

// A thin bar under a grade in the drawer, filled as far as its sentences are remembered.
struct ProgressBar {
  GradeProgress progress;
  static constexpr float kHeight = 4;
  static constexpr ui::Color kFill = ui::colors::blue;
  ui::Widget build(ui::BuildContext&) const;
};

}  // namespace lirra
