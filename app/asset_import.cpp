/*
 * Imports a grade's numbered text files into the current box, one at a time from 0 upwards. Each
 * file is loaded, checked as UTF-8, cut into lines and compared with the record stored under its
 * number, and a write happens only on a difference. The first file that cannot be used ends the
 * run and has its number deleted. The box name and asset folder must be set before the import
 * starts.
 */
#include "app/asset_import.h"

#include <exception>
#include <memory>
#include <string>

#include "app/my_home_page_state.h"
#include "async/detach.h"
#include "store/binary/utf8.h"

namespace lirra {
namespace {

// Counted after splitting, so a final line feed adds one: "A\nB\n" has three lines. Lines four and
// five are accepted but not stored.
constexpr std::size_t kMinLines = 2;
constexpr std::size_t kMaxLines = 5;

bool sameRecord(const SentenceModel& stored, const SentenceModel& fresh) {
  return stored.id() == fresh.id() && stored.name() == fresh.name() && stored.value() == fresh.value() &&
         stored.level() == fresh.level() && stored.pronounce() == fresh.pronounce();
}

}  // namespace

std::vector<std::string> splitAssetLines(std::string_view text) {
  std::string noReturns;
  noReturns.reserve(text.size());
  for (char c : text) {
    if (c != '\r') noReturns += c;
  }
  std::string joined;
  joined.reserve(noReturns.size());
  for (std::size_t i = 0; i < noReturns.size(); ++i) {
    joined += noReturns[i];
    // Skips the second feed of a pair. With three in a row, the first swallows the second and the
    // third is kept, leaving two.
    if (noReturns[i] == '\n' && i + 1 < noReturns.size() && noReturns[i + 1] == '\n') ++i;
  }
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = joined.find('\n'); end != std::string::npos; end = joined.find('\n', start)) {
    lines.push_back(joined.substr(start, end - start));
    start = end + 1;
  }
  // The rest after the last feed is added even when empty, so the result has at least one line.
  lines.push_back(joined.substr(start));
  return lines;
}

async::Future<void> MyHomePageState::loadAssets() {
  auto keepAlive = shared_from_this();
  for (int n = 0;; ++n) {
    bool failed = false;
    try {
      const std::string text = co_await assets_->load("assets/" + assetFolder + "/" + std::to_string(n) + ".txt");
      // The state may have been disposed during the load; nothing of it may be changed after that.
      if (disposed_) co_return;
      tessel::utf8::require(text);
      const std::vector<std::string> lines = splitAssetLines(text);
      if (lines.size() < kMinLines || lines.size() > kMaxLines) {
        failed = true;
      } else {
        std::shared_ptr<SentenceModel> stored;
        try {
          stored = store_.box(boxName)->get(n).as<SentenceModel>();
        } catch (const std::exception&) {
          // An unreadable record counts as none.
        }
        // The id -1 equals no file number, so a record that was missing is sure to be written,
        // with level 0.
        if (!stored) stored = std::make_shared<SentenceModel>(-1, "", "", 0, "");
        auto fresh = std::make_shared<SentenceModel>(n, lines[0], lines[1], stored->level(),
                                                     lines.size() > 2 ? lines[2] : std::string());
        if (!sameRecord(*stored, *fresh)) {
          const auto box = store_.box(boxName);
          _forgetCounts(*box);
          async::detach(box->put(n, boxValue(fresh)));
        }
      }
    } catch (const std::exception&) {
      failed = true;
    }
    if (failed) {
      // Readers stop at the first missing key, so this deletion is what ends the grade's set; the
      // list shown so far may still run on into records of an older, longer set, so it is built
      // again.
      const auto box = store_.box(boxName);
      _forgetCounts(*box);
      async::detach(box->delete_(n));
      rebuild();
      co_return;
    }
    importProgress = n;
    rebuild();
  }
}

}  // namespace lirra
