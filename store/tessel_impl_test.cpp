/*
 * Tests how the store opens, shares, looks up and closes boxes. The fixture supplies a store, an
 * event loop and a disk object that counts opens, initializations and closes per box name and can
 * be told to fail the next one. Tests start an operation, run the loop until it settles, then
 * compare the result with those counts. Two tests build a store of their own, because they need
 * one on which init has not been called.
 */
#include "store/tessel_impl.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "store/errors.h"
#include "store/testing/store_fixture.h"

namespace tessel {
namespace {

using TesselTest = testing::StoreFixture;

// The expected texts come from what(), which puts the error type in front of the message.
constexpr const char* kNotFound = "TesselError: Box not found. Did you forget to call Tessel.openBox()?";

std::string raised(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "no error";
}

// The counts are kept under the lower-case name. They stay at 1 because the second openBox finds
// the name already open and returns the same box without going to the backend.
TEST_F(TesselTest, NamesDifferingInCaseAreOneBox) {
  auto box = open("optionBox");
  EXPECT_EQ(box->name(), "optionbox");
  auto again = settle(store.openBox("OPTIONBOX"));
  EXPECT_EQ(again, std::static_pointer_cast<Box>(box));
  EXPECT_EQ(store.box("OptionBox"), again);
  EXPECT_TRUE(store.isBoxOpen("OPTIONbox"));
  EXPECT_EQ(store.getBoxWithoutCheckInternal("optionBOX"), std::static_pointer_cast<BoxBaseImpl>(box));
  EXPECT_EQ(disk->counts("optionbox").opens, 1u);
  EXPECT_EQ(disk->counts("optionbox").initializations, 1u);
  EXPECT_EQ(box->backend().path(), "/boxes/optionbox.tessel");
}

TEST_F(TesselTest, StoreStartsWithTheInternalAdapters) {
  for (int typeId : {16, 17, 18}) {
    const ResolvedAdapter* adapter = store.findAdapterForTypeId(typeId);
    ASSERT_NE(adapter, nullptr) << typeId;
    // The ids come back unshifted because the constructor registers these adapters as internal
    // ones.
    EXPECT_EQ(adapter->typeId(), typeId);
  }
}

TEST_F(TesselTest, BoxLookupMessages) {
  EXPECT_EQ(raised([&] { store.box("listBox"); }), kNotFound);
  EXPECT_EQ(store.getBoxWithoutCheckInternal("listBox"), nullptr);
  open("listBox");
  // The name is found whatever its case, so the lookup gets as far as comparing value types. The
  // box was opened as dynamic, and the message shows the lower-cased name.
  EXPECT_EQ(raised([&] { store.box("ListBox", "SentenceModel"); }),
            "TesselError: The box \"listbox\" is already open and of type Box<dynamic>.");
  EXPECT_EQ(store.box("listBox")->valueType(), "dynamic");
}

TEST_F(TesselTest, OverlappingOpensShareOneOpen) {
  auto first = store.openBox("listBox");
  // The first open is still waiting, so this call finds its pending entry under the lower-cased
  // name and waits for it instead of opening the backend again.
  auto second = store.openBox("LISTBOX");
  EXPECT_FALSE(first.isReady());
  auto box = settle(first);
  EXPECT_EQ(settle(second), box);
  EXPECT_EQ(disk->counts("listbox").opens, 1u);
  EXPECT_EQ(disk->counts("listbox").initializations, 1u);
}

// A failed open fails every open waiting for it, releases what it took, and leaves the name
// free for a later open.
TEST_F(TesselTest, FailedOpenFailsEveryWaiter) {
  struct Case {
    const char* name;
    bool duringInitialize;  // the box was already constructed when the failure came
  } cases[] = {{"backend open fails", false}, {"initialisation fails", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate name per case lets the counts start from zero in each round.
    const std::string box = c.duringInitialize ? "late" : "early";
    auto error = std::make_exception_ptr(std::runtime_error("locked by another process"));
    if (c.duringInitialize) {
      disk->failNextInitialize(box, error);
    } else {
      disk->failNextOpen(box, error);
    }
    auto first = store.openBox(box);
    // Called before the loop runs, while the first open is pending. The failure is set up for one
    // attempt only, so the second future can carry it only by sharing that attempt.
    auto second = store.openBox(box);
    loop.runUntilIdle();
    ASSERT_TRUE(first.hasError());
    ASSERT_TRUE(second.hasError());
    // Comparing exception pointers checks that both callers get the very same exception object,
    // not just an equal message.
    EXPECT_EQ(first.error(), error);
    EXPECT_EQ(second.error(), error);
    EXPECT_FALSE(store.isBoxOpen(box));
    // When the backend open fails there is no box to close, so the count is 0. When initialize
    // fails the box already holds its backend, and the store closes it once before reporting the
    // failure.
    EXPECT_EQ(disk->counts(box).closes, c.duringInitialize ? 1u : 0u);

    open(box);
    // The failed attempt counts as the first open and this retry as the second, which also shows
    // that the pending entry was removed.
    EXPECT_EQ(disk->counts(box).opens, 2u);
  }
}

TEST_F(TesselTest, OpenBeforeInitFails) {
  TesselImpl fresh([disk = disk] { return std::make_shared<testing::MemoryBackendManager>(disk); });
  // With no init, the store asks its selector for a default manager and the open fails there,
  // before the disk counts an open.
  EXPECT_EQ(failureOf(fresh.openBox("optionBox")),
            "TesselError: You need to initialize Tessel or provide a path to store the box.");
  EXPECT_FALSE(fresh.isBoxOpen("optionBox"));
  EXPECT_EQ(disk->counts("optionbox").opens, 0u);
}

TEST_F(TesselTest, InitPlumeUsesTheInstalledDocumentsDirectory) {
  TesselImpl fresh([disk = disk] { return std::make_shared<testing::MemoryBackendManager>(disk); });
  // initPlume is a coroutine, so the missing provider shows up as a failed future and not as an
  // exception at the call.
  EXPECT_TRUE(failureOf(fresh.initPlume()).starts_with("TesselError: "));
  EXPECT_EQ(fresh.homePath(), "");

  async::Promise<std::string> documents;
  fresh.setDocumentsDirectoryProvider([&] { return documents.future(); });
  // The provider's future is still incomplete here, so initPlume is suspended and the path is set
  // only after the promise below gets its value.
  auto initialised = fresh.initPlume();
  documents.setValue("/home/learner/Documents");
  settle(initialised);
  EXPECT_EQ(fresh.homePath(), "/home/learner/Documents");
  auto box = settle(fresh.openBox("optionBox"));
  // openBox returns the Box interface; the cast reaches the implementation, which exposes the
  // backend and its path.
  EXPECT_EQ(std::dynamic_pointer_cast<BoxBaseImpl>(box)->backend().path(),
            "/home/learner/Documents/optionbox.tessel");
  settle(fresh.close());
}

TEST_F(TesselTest, CloseClosesEveryBoxAndReopeningReadsTheStoredFrames) {
  auto options = open("optionBox");
  auto list = open("listBox");
  settle(options->put("grade", 1));
  // This write is deliberately not awaited before close, to check that it still completes and that
  // its entries reach the stored frames.
  auto pending = list->putAll({{0, "a"}, {1, "b"}});
  auto closed = store.close();
  settle(closed);
  settle(pending);
  EXPECT_FALSE(options->isOpen());
  EXPECT_FALSE(list->isOpen());
  EXPECT_EQ(raised([&] { store.box("optionBox"); }), kNotFound);
  EXPECT_EQ(disk->counts("optionbox").closes, 1u);
  EXPECT_EQ(disk->counts("listbox").closes, 1u);

  // Closing took the name out of the store's table, so this open builds a new box and fills it
  // from what was stored.
  auto reopened = open("LISTBOX");
  EXPECT_NE(reopened, list) << "a closed box is never reopened";
  EXPECT_EQ(reopened->get(1), Value("b"));
  EXPECT_EQ(reopened->length(), 2u);
  // Keys 0 and 1 were each written once and never deleted, so the two live entries leave no dead
  // ones behind.
  EXPECT_EQ(reopened->keystore().deletedEntries(), 0u);
}

}  // namespace
}  // namespace tessel
