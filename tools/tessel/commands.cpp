/*
 * Runs one tessel command from its argument list and returns the exit status. The commands that
 * only read go through readBoxFile or salvageFrames and use the store merely as a type registry,
 * while put, delete, compact and salvage with --into open the box through the store itself.
 * Results go to out; errors, and the remarks that would break up JSON lines, go to err. Failures
 * travel as exceptions up to runTessel, which turns them into one message and kExitError. Code
 * that has opened a box closes the store before it lets such an exception go on.
 */
#include "tools/tessel/commands.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <memory>
#include <optional>
#include <system_error>

#include "app/tessel_sentence.g.h"
#include "async/event_loop.h"
#include "async/future.h"
#include "async/run_until.h"
#include "store/backend/vm/backend_manager.h"
#include "store/io/file.h"
#include "store/tessel_impl.h"
#include "tools/tessel/box_file.h"
#include "tools/tessel/json.h"
#include "tools/tessel/salvage.h"
#include "tools/tessel/value_json.h"

namespace tessel::tool {
namespace {

// A mistake in the command line, as opposed to one in a file or a box; its text is written for the
// user and printed as it stands.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A store on this process's own loop, with the sentence adapter registered as the program does.
struct Store {
  // Declared before tessel so that it is built first and destroyed last: the store never outlives
  // its loop.
  async::EventLoop loop;
  TesselImpl tessel{[] { return std::make_shared<BackendManager>(BackendManager::select()); }};

  Store() { tessel.registerAdapter<lirra::SentenceModel>(std::make_shared<lirra::SentenceModelAdapter>()); }

  // Turns the store's asynchronous calls into plain steps: change and salvage pass each future
  // here before they start the next operation.
  template <class T>
  decltype(auto) wait(const async::Future<T>& future) {
    return async::runUntil(loop, future);
  }
};

// count includes the command's own name, so "dump FILE" needs 2.
void requireArgs(const std::vector<std::string>& args, std::size_t count, const char* form) {
  if (args.size() != count) throw UsageError(std::string("usage: tessel ") + form);
}

int inspect(const std::string& command, const std::string& path, std::ostream& out, std::ostream& err) {
  // Needed only for its registered adapters, with which frames are decoded; init is not called and
  // no box is opened.
  Store store;
  const BoxFileContents contents = readBoxFile(path, store.tessel);
  if (command == "dump") {
    for (const FramePtr& frame : contents.keystore->frames()) {
      out << toJson(Json::object({{"key", keyToJson(frame->key)}, {"value", valueToJson(frame->value)}})) << '\n';
    }
  } else if (command == "verify") {
    if (contents.damagedAt == -1) out << "ok\n";
  } else {
    // Whatever is not the current frame of a live key counts as dead: 10 good frames that leave 4
    // live entries make 6 dead ones.
    const auto live = static_cast<std::int64_t>(contents.keystore->length());
    out << "frames: " << contents.frames << '\n'
        << "live keys: " << live << '\n'
        << "dead frames: " << contents.frames - live << '\n'
        << "bytes: " << contents.bytes << '\n';
  }
  if (contents.damagedAt == -1) return kExitClean;
  // What dump writes to standard output stays JSON lines, whatever the file holds.
  (command == "dump" ? err : out) << "damaged tail at offset " << contents.damagedAt << '\n';
  return kExitDamagedTail;
}

int change(const std::string& command, const std::vector<std::string>& args) {
  Store store;
  store.tessel.init(args[1]);
  // The JSON arguments are parsed before the box is opened, so malformed input fails without
  // touching it. compact has no args[3] to parse; its Key(0) is a filler that nothing reads.
  const Key key = command == "compact" ? Key(0) : keyFromJson(parseJson(args[3]));
  const Value value = command == "put" ? valueFromJson(parseJson(args[4]), store.tessel) : Value();
  const async::Future<std::shared_ptr<Box>> opening = store.tessel.openBox(args[2]);
  const std::shared_ptr<Box> box = store.wait(opening);
  std::exception_ptr failure;
  try {
    if (command == "put") store.wait(box->put(key, value));
    if (command == "delete") store.wait(box->delete_(key));
    if (command == "compact") store.wait(box->compact());
  } catch (...) {
    // Held back rather than thrown on, so that the close below is waited for after a failed
    // operation too. An error from the close itself would take its place.
    failure = std::current_exception();
  }
  store.wait(store.tessel.close());
  if (failure) std::rethrow_exception(failure);
  return kExitClean;
}

// The directory and the box name of a box file: the name is the file's name without its
// ".tessel" ending, which the store would give the box of that name (lower case).
std::pair<std::string, std::string> boxOfFile(const std::string& boxFile) {
  const std::string dir = io::parentDirectory(boxFile);
#ifdef _WIN32
  // Windows accepts both separators in a path, so the last of either kind ends the directory.
  const auto cut = boxFile.find_last_of("\\/");
#else
  const auto cut = boxFile.find_last_of('/');
#endif
  const std::string file = cut == std::string::npos ? boxFile : boxFile.substr(cut + 1);
  static constexpr std::string_view kEnding = ".tessel";
  // "data/listbox.tessel" gives the name "listbox". A file without the ending, or called just
  // ".tessel", gives an empty name and is refused below.
  std::string name = file.ends_with(kEnding) ? file.substr(0, file.size() - kEnding.size()) : std::string();
  // The cast matters: std::isupper is undefined for negative values, which a plain char can hold
  // for bytes outside ASCII. An empty name passes this test, so it is checked separately.
  const bool lower = std::none_of(name.begin(), name.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  if (name.empty() || !lower) {
    throw UsageError("--into takes a box file: a box name in lower case followed by .tessel, as in listbox.tessel (not \"" +
                     file + "\")");
  }
  return {dir, name};
}

int salvage(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const bool importing = args.size() == 4 && args[2] == "--into";
  if (args.size() != 2 && !importing) throw UsageError("usage: tessel salvage FILE [--into BOX-FILE]");
  std::optional<std::pair<std::string, std::string>> target;
  // The target's name is checked before the damaged file is read, so a bad one fails before any
  // line is printed.
  if (importing) target = boxOfFile(args[3]);
  Store store;
  const Bytes bytes = io::readWholeFile(args[1]);
  const Salvaged salvaged = salvageFrames(bytes, store.tessel);
  for (const FramePtr& frame : salvaged.frames) {
    std::vector<std::pair<std::string, Json>> members = {{"offset", Json::of(frame->offset)}, {"key", keyToJson(frame->key)}};
    // A removal has no value to show, so the line says "deleted" in place of "value".
    if (frame->deleted) {
      members.emplace_back("deleted", Json::of(true));
    } else {
      members.emplace_back("value", valueToJson(frame->value));
    }
    out << toJson(Json::object(std::move(members))) << '\n';
  }
  // On standard error, as dump's word on a damaged tail: what goes to standard output stays JSON
  // lines.
  err << "frames recovered: " << salvaged.frames.size() << '\n'
      << "bytes skipped: " << salvaged.bytesSkipped << " of " << bytes.size() << '\n';
  if (salvaged.undecodable > 0) {
    err << "frames skipped that pass their checksum but do not decode: " << salvaged.undecodable << '\n';
  }
  // Up to here the store has only supplied the type registry. From here on it opens and changes a
  // box.
  if (!target) return kExitClean;

  // Through the store, as put does: the box's lock is taken and the frames are appended in the
  // box's own format, in the order they were found, so that a later frame of a key wins.
  store.tessel.init(target->first);
  const async::Future<std::shared_ptr<Box>> opening = store.tessel.openBox(target->second);
  const std::shared_ptr<Box> box = store.wait(opening);
  std::exception_ptr failure;
  try {
    for (const FramePtr& frame : salvaged.frames) {
      if (frame->deleted) {
        // Removals are replayed too. Otherwise a key that was put and later deleted in the
        // salvaged file would come back. They also remove an entry that the target box already
        // held under that key.
        store.wait(box->delete_(frame->key));
      } else {
        store.wait(box->put(frame->key, frame->value));
      }
    }
  } catch (...) {
    // Frames already imported are not taken back when a later one fails; the error is rethrown
    // after the close, and the line counting the import is not printed.
    failure = std::current_exception();
  }
  store.wait(store.tessel.close());
  if (failure) std::rethrow_exception(failure);
  err << "imported " << salvaged.frames.size() << " frames into " << args[3] << '\n';
  return kExitClean;
}

}  // namespace

// Kept in step by hand with the argument checks in runTessel and salvage: a command whose form
// changes needs both edited.
std::string usage() {
  return R"(usage: tessel COMMAND ARGS

Inspect and change Tessel box files.

Reading (never takes the box's lock, never writes):
  tessel dump FILE              one JSON line {"key":K,"value":V} per live entry, in key order
                                (a damaged tail is reported on standard error)
  tessel verify FILE            "ok" when every byte belongs to a good frame,
                                else "damaged tail at offset N"
  tessel stats FILE             frames, live keys, dead frames and bytes

Changing (through the store: takes the box's lock, fails while another process holds it):
  tessel put DIR NAME KEY VALUE store VALUE under KEY in the box NAME of directory DIR
  tessel delete DIR NAME KEY    remove KEY from the box
  tessel compact DIR NAME       rewrite the box file without its dead frames

KEY is a JSON integer (0 to 4294967295) or a JSON string. VALUE is JSON:
  null, true, false             themselves
  1                             an integer
  1.5, 1e300                    a real (it has a "." or an exponent)
  {"$double":"NaN"}             also "Infinity" and "-Infinity"
  "text"                        a string
  {"$bytes":"00ff"}             a byte array, in hexadecimal
  {"$ints":[1,2]}               typed lists; also "$doubles", "$bools", "$strings"
  [1,"a",null]                  a list of values
  {"$map":[[k,v],...]}          a map, in entry order
  {"$list":{"box":"name","keys":[1,"a"]}}        a list of entries of another box
  {"$datetime":MS,"utc":true}   a date-time, milliseconds since 1970-01-01T00:00:00Z
  {"$datetimeNoTz":MS}          a date-time without time zone
  {"$bigint":"-123"}            a big integer
  {"$sentence":{"id":1,"name":"..","value":"..","level":0,"pronounce":".."}}

Salvaging (the copy of a damaged tail that Lirra keeps beside a box file it cut, named like
listbox.tessel.damaged-20261218T122530Z):
  tessel salvage FILE [--into BOX-FILE]
                                reads every whole frame of FILE, resynchronising past damage on
                                the next offset where a frame's length and checksum agree; prints
                                one JSON line {"offset":N,"key":K,"value":V} per frame (or
                                "deleted":true for a removal), in file order, and on standard
                                error how many frames it recovered and how many bytes it skipped.
                                With --into, puts them into that box file through the store
                                (takes its lock; a later frame of a key wins)

Exit status: 0 when clean (salvage: when it ran), 1 for a damaged tail (dump and verify still print what they
read), 2 for an error (a frame that passes its checksum but does not decode, an unreadable
file, bad usage, or a box held by another process).
)";
}

// Checks the number of arguments before any command indexes into them, then hands over to inspect,
// salvage or change. The handlers run from special to general: std::system_error has to come
// before std::exception, or a held lock would be reported like any other error.
int runTessel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  try {
    if (args.empty()) throw UsageError("usage: tessel COMMAND ARGS (tessel --help tells more)");
    const std::string& command = args[0];
    if (command == "--help" || command == "-h" || command == "help") {
      out << usage();
      return kExitClean;
    }
    if (command == "dump" || command == "verify" || command == "stats") {
      requireArgs(args, 2, (command + " FILE").c_str());
      return inspect(command, args[1], out, err);
    }
    if (command == "salvage") return salvage(args, out, err);
    // Each known command falls through to change once its count is right; an unknown name throws
    // here, so change sees only these three.
    if (command == "put") requireArgs(args, 5, "put DIR NAME KEY VALUE");
    else if (command == "delete") requireArgs(args, 4, "delete DIR NAME KEY");
    else if (command == "compact") requireArgs(args, 3, "compact DIR NAME");
    else throw UsageError("unknown command \"" + command + "\" (tessel --help lists the commands)");
    return change(command, args);
  } catch (const UsageError& e) {
    err << "tessel: " << e.what() << '\n';
  } catch (const JsonError& e) {
    err << "tessel: " << e.what() << '\n';
  } catch (const std::system_error& e) {
#ifdef _WIN32
    const bool locked = e.code().value() == 33;  // ERROR_LOCK_VIOLATION
#else
    // POSIX lets a refused lock report either code, and lets the two have different values, so
    // both are tested.
    const bool locked = e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::operation_would_block;
#endif
    if (locked) {
      err << "tessel: the box is in use by another process (" << e.what() << ")\n";
    } else {
      err << "tessel: " << e.what() << '\n';
    }
  } catch (const std::exception& e) {
    err << "tessel: " << e.what() << '\n';
  }
  // Reached only after a caught exception. Lines written to out before it stay there, so the
  // status, not the output, tells whether a command finished.
  return kExitError;
}

}  // namespace tessel::tool
