#pragma once
// MyHomePageState: the drill controller. It owns all run-time state of the sentence drill and
// has one operation per user action or event: start-up and grade switching, the import of a
// grade's sentence assets, the sentence lists, the playback step machine, the drill display's
// buttons and the learning-record exchange. (The name drops the leading underscore of
// `_MyHomePageState`: C++ reserves identifiers that begin with an underscore and a capital.)
//
// Everything runs on the UI thread. Operations that wait return a future and go on at each of
// their waiting points; those the drill starts without waiting are detached, which drops their
// failures. The controller is shared (make it with `create`): a running operation keeps it alive
// until its next step, so steps that arrive after the page went away find a valid, disposed
// controller. After `dispose` rebuild requests are ignored and an import stops at its next file.
//
// The screens read the public fields and call the operations; the page installs how a rebuild is
// requested and how the exchange dialog is opened.

#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/drill_platform.h"
#include "app/tessel_sentence.h"
#include "async/future.h"
#include "store/recovery.h"
#include "store/tessel_impl.h"
#include "ui/drawing.h"
#include "ui/text_editing.h"

namespace lirra {

using SentenceList = std::vector<std::shared_ptr<SentenceModel>>;

// A record as a box value: the box holds this very object.
inline tessel::Value boxValue(std::shared_ptr<SentenceModel> record) {
  return tessel::Value(std::shared_ptr<tessel::Object>(std::move(record)));
}

// A record like `record` with another level: a mark is changed on a copy, which is then put, so
// that the object the box held stays as it was until the write succeeds.
inline std::shared_ptr<SentenceModel> withLevel(const SentenceModel& record, std::int64_t level) {
  auto copy = std::make_shared<SentenceModel>(record);
  copy->setLevel(level);
  return copy;
}

// What the sound line says while the sentence shown has no clip on either side.
inline constexpr std::string_view kSilentSentence = "This sentence has no sound.";

// Grades 0 and 1 ship, and only their boxes are opened.
inline constexpr int kGradeCount = 2;

// How far the learner has come in a grade: `remembered` of the `total` sentences its lists hold.
struct GradeProgress {
  int remembered = 0;
  int total = 0;
  friend bool operator==(const GradeProgress&, const GradeProgress&) = default;
};

struct DrillPlatform {
  tessel::TesselImpl& store;
  std::unique_ptr<ClipPlayer> player;
  std::shared_ptr<AssetLoader> assets;
  std::shared_ptr<DeviceServices> device;
  RandomSource random = systemRandomSource();
};

class MyHomePageState : public std::enable_shared_from_this<MyHomePageState> {
 public:
  static std::shared_ptr<MyHomePageState> create(DrillPlatform platform);
  ~MyHomePageState();
  MyHomePageState(const MyHomePageState&) = delete;
  MyHomePageState& operator=(const MyHomePageState&) = delete;

  // --- the page's hooks ----------------------------------------------------------------------
  // Asks the home page to build again; requests before the next frame are coalesced.
  void setRebuildRequest(std::function<void()> request) { requestRebuild_ = std::move(request); }
  // Opens the exchange dialog over the home page; completes when the dialog closes.
  void setSyncDialogOpener(std::function<async::Future<void>()> open) { openSyncDialog_ = std::move(open); }
  // False once disposed: the page no longer exists.
  bool mounted() const { return !disposed_; }

  // --- state (initial values as the controller starts) ----------------------------------------
  std::unique_ptr<ClipPlayer> player;
  // Step within the current sentence: 0 first clip, 1 pause, 2 second clip, 3 separator.
  int playStep = 0;
  // The sentence being played: a real record of the box (or, before the first play, one with
  // every field unset). A drill picks the next one as soon as a sentence has ended.
  std::shared_ptr<SentenceModel> currentSentence = std::make_shared<SentenceModel>();
  // The sentence whose texts firstText and secondText hold: it changes with them, when a step
  // that speaks a side has found its clip (or found there is none), and until then the display
  // names and marks the sentence before. Null until a sentence of the grade was first shown.
  std::shared_ptr<SentenceModel> shownSentence;
  // The current grade's sentences, level 0 first, then level 1.
  SentenceList drillList;
  // Sentences still to play; above 0 exactly while a drill runs.
  int remainingRounds = 0;
  // 0: the `name` side comes first; 1: the `value` side.
  int sideOrder = 0;
  ui::Color pronounceColor = ui::colors::grey;
  // Level-1 entries of drillList.
  int rememberedCount = 0;
  // List row tapped last, -1 for none.
  int selectedIndex = -1;
  std::vector<ui::Color> sweepColors{ui::colors::white, ui::colors::white, ui::colors::green,
                                     ui::colors::blue,  ui::colors::red,   ui::colors::black};
  std::vector<ui::Color> hiddenColors{ui::colors::black, ui::colors::black};
  // Upper (the `name` side) and lower (the `value` side) text of the drill display.
  std::string firstText;
  std::string secondText;
  // drillList index of the last random pick; kept across drills.
  int lastRandomIndex = 0;
  // Number of the asset file imported last.
  int importProgress = 0;
  // The clips' playback speed in tenths (playback_speed.h): 10 plays them as recorded.
  int speedTenths = 10;
  // -1 until the first setGrade.
  int grade = -1;
  std::string boxName;
  std::string assetFolder;
  // The exchange dialog's text.
  std::shared_ptr<ui::TextEditingController> syncController = std::make_shared<ui::TextEditingController>();
  // Why the boxes could not be opened, in the learner's words; shown in place of the loading text.
  std::string storeFailure;
  // What start-up found damaged in the saved marks, in the learner's words: a box file whose
  // damaged end the store cut off (and kept beside it). Empty when there was none; stays for the
  // session until the learner dismisses it.
  std::string storeDamage;
  // Why the last play could not be heard: "No sound device: ..." until a play starts, or
  // kSilentSentence while the sentence shown has no clip; at the foot of the list and of the
  // drill display.
  std::string soundFailure;

  // --- start-up and grade (my_home_page_state.cpp) --------------------------------------------
  // Starts the store's preparation without waiting and subscribes playEnd to the player.
  void initState();
  // databaseInit, then restores the stored speed and grade (grade 0 when none, or when the value
  // stored names no grade: not an int, negative, or beyond the grades that ship). When the boxes
  // cannot be opened it says why instead (storeFailure, and standard error) and goes no further:
  // another Lirra holding them is told apart by its lock, and its window is brought to the front
  // where the platform allows, this one then closing.
  async::Future<void> initDatabase();
  // Roots the store in the documents directory, registers the sentence adapter and opens
  // "optionBox", "listBox" and "listBox1", each step after the one before.
  async::Future<void> databaseInit();
  // Grade 0 is the box "listBox" and the folder "pub"; grade g the same names followed by g.
  // The same grade again changes nothing; another stores it, clears the selection and the
  // sentence shown, and starts its import. Raises at once when "optionBox" is not open.
  void setGrade(int g);
  // The learner has read storeDamage: it goes.
  void dismissStoreDamage();
  // Whether start-up has opened the boxes: false until it has, and for good when it could not.
  bool boxesOpen() const;
  // Stops, releases and disposes the player without waiting.
  void dispose();

  // --- import (asset_import.cpp) --------------------------------------------------------------
  // Imports files 0, 1, 2, ... of the grade that boxName and assetFolder name at each step, up
  // to the first missing or malformed file, whose number it deletes from the box. Writes only
  // records that differ and keeps every stored level.
  async::Future<void> loadAssets();

  // --- list (sentence_list.cpp) ---------------------------------------------------------------
  // The ordered sentence list for the list screen; fails when the box is not open or holds
  // something other than a sentence record before the first missing key.
  async::Future<SentenceList> _fetch();
  // The same list at once (raising instead of failing); recounts rememberedCount.
  SentenceList fetchSentences();
  // A tap on the row at `index`: plays its sentence once and highlights the row.
  void tapSentence(int index, const std::shared_ptr<SentenceModel>& record);
  // The keys moved the highlight to the row at `index`; nothing plays.
  void highlightSentence(int index);
  // A swipe: stores the record flipped between new (0) and remembered (1).
  void swipeSentence(const std::shared_ptr<SentenceModel>& record);
  // "Random play": a drill, with the screen held in landscape while it runs.
  void randomPlay();
  // Grade g's sentences as its box holds them, counted as the lists count them; none while that
  // box is not open, holds something other than sentence records, or holds no sentence yet. The
  // box is scanned only when it was written since it was last counted, and the lists' loads
  // count it on their way: a change followed by the list's rebuild scans it once, as before.
  std::optional<GradeProgress> progressOf(int g);

  // --- playback (playback.cpp) ----------------------------------------------------------------
  // Starts a drill of 100 sentences, unless the grade is empty.
  void playMediaLoop();
  // Picks the next sentence and side order; false when drillList is empty.
  bool getRandomIndex();
  // Plays the clip of playStep for currentSentence. A side whose clip is missing plays the other
  // side's; a sentence with neither is shown all the same, says kSilentSentence (soundFailure,
  // and why on standard error) and waits the pause clip in place of the side, so that a drill
  // goes on. Any other failure of the player or of the pause and separator clips ends the play
  // there, playing nothing and leaving the texts as they were. A later call takes over from one
  // still under way. When there is no sound at all it says so instead (soundFailure, and
  // standard error) and ends a running drill; the next sentence shown clears that again.
  async::Future<void> playMedia();
  // The player finished a clip: the next step, the next sentence or the end of the drill.
  void playEnd();

  // --- drill display (drill_display_actions.cpp) ----------------------------------------------
  // Mark: stores `shown` with its level flipped (as the box holds it now: a mark given to it
  // before counts) and refetches drillList. `shown` is the sentence the display showed when the
  // learner pressed Mark: the drill may have moved on to the next one meanwhile, and the mark
  // stays with the sentence the learner saw. The stored record becomes shownSentence and
  // currentSentence where they are that sentence. Null (nothing shown yet), or a sentence the
  // box does not hold, marks nothing.
  void markSentence(const std::shared_ptr<SentenceModel>& shown);
  // Stop: ends the drill; the current sentence plays on up to its second side.
  void stopDrill();
  // Plays the clip of the current step again.
  void repeatClip();

  // --- playback speed (playback_speed.cpp) ---------------------------------------------------
  // Takes effect from the next clip and is stored in "optionBox"; a speed outside 5 to 15 tenths,
  // or the current one, changes nothing.
  void setSpeed(int tenths);
  // A tenth slower or faster, as far as the range goes; back to 1.0.
  void slower();
  void faster();
  void normalSpeed();
  // The stored speed, given to the player when it is not 1.0. Raises at once when "optionBox" is
  // not open.
  void restoreSpeed();

  // --- exchange (exchange.cpp) ----------------------------------------------------------------
  // Packs the current grade's marks into syncController and opens the dialog.
  async::Future<void> syncString();
  async::Future<void> _syncString();
  // Sets the current grade's marks from an exchange text; a malformed text changes nothing.
  void syncProcess(std::string_view text);
  // "Clear&Paste": the field takes the clipboard's text, or "" when there is none.
  async::Future<void> syncClearAndPaste();
  // "Import": applies the field's text and rebuilds; the dialog then closes.
  void syncImport();
  // "Copy To Clipboard": puts a non-empty field on the clipboard; completes with whether the
  // dialog should close (false when the page has gone meanwhile).
  async::Future<bool> syncCopyToClipboard();

  // The exchange text of the current grade's box.
  std::string exchangeText() const;

 private:
  // The ordered sentence list of a box and how many of it are remembered.
  struct Ordered {
    SentenceList rows;
    int remembered = 0;
  };

  explicit MyHomePageState(DrillPlatform platform);
  void rebuild();
  // The ordered list of `box`, whose counts it keeps for progressOf.
  Ordered _ordered(const tessel::Box& box);
  // `box` was written: its counts are recounted when next asked for.
  void _forgetCounts(const tessel::Box& box) { counts_.erase(box.name()); }
  // Puts `record` (a changed copy) into `box` under its id, not waited for. The box holds the
  // copy at once; when the write fails the box takes it back, and the screen is refreshed so that
  // it shows what is stored. The failure itself goes where detached failures go.
  void storeRecord(const std::shared_ptr<tessel::Box>& box, std::shared_ptr<SentenceModel> record, bool asBatch = false);
  async::Future<void> _refreshIfFailed(async::Future<void> write, std::shared_ptr<tessel::Box> box,
                                       std::shared_ptr<SentenceModel> record);

  async::Future<void> _playMedia(std::uint64_t play);
  async::Future<void> _storeFailed(std::exception_ptr error);
  // Says in storeDamage what the store's opens cut off damaged box files, if anything.
  void _tellStoreDamage();
  // Sets `shown` to `message`, writes it to standard error and rebuilds.
  void _tell(std::string& shown, std::string message);
  // The drill is over: every orientation again, the wake lock off.
  void _endDrill();

  tessel::TesselImpl& store_;
  std::shared_ptr<AssetLoader> assets_;
  std::shared_ptr<DeviceServices> device_;
  RandomSource random_;
  std::function<void()> requestRebuild_;
  std::function<async::Future<void>()> openSyncDialog_;
  // Counts the calls of playMedia: the latest one plays.
  std::uint64_t plays_ = 0;
  bool disposed_ = false;
  // The counts of each sentence box (by its lower-case name) not written since they were made;
  // none for a box that holds something other than sentence records.
  std::map<std::string, std::optional<GradeProgress>> counts_;
};

// The sentence box of grade g: "listBox" for grade 0, "listBox" and g for any other.
std::string gradeBoxName(int g);

// What the list says about damaged box files that the store's opens cut (tessel::Recovery), in
// plain words with the full path of each kept copy; empty when there were none.
std::string storeDamageText(const std::vector<tessel::Recovery>& recoveries);

// Every orientation, in the order the drill restores them.
std::vector<sdk::Orientation> allOrientations();

}  // namespace lirra
