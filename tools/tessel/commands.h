#pragma once
// The tessel tool's commands, callable in-process (main.cpp only passes the arguments on).
//
//   dump FILE                  one {"key":K,"value":V} line per live entry, in key order
//   verify FILE                "ok", or "damaged tail at offset N"
//   stats FILE                 frames, live keys, dead frames and bytes
//   put DIR NAME KEY VALUE     through the store, holding the box's lock
//   delete DIR NAME KEY        through the store, holding the box's lock
//   compact DIR NAME           through the store, holding the box's lock
//   salvage FILE [--into BOX]  the whole frames of a kept damaged tail, as JSON lines; with
//                              --into, put into the box file BOX through the store
//
// dump, verify and stats never take the lock and never write. Exit status: 0 when clean, 1 for
// a damaged tail (dump and verify still print what they read), 2 for an error (a checksum-valid
// frame that does not decode, an unreadable file, bad usage, a box held by another process),
// with a message on `err`.

#include <ostream>
#include <string>
#include <vector>

namespace tessel::tool {

inline constexpr int kExitClean = 0;
inline constexpr int kExitDamagedTail = 1;
inline constexpr int kExitError = 2;

// `args` are the arguments after the program name.
int runTessel(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The --help text.
std::string usage();

}  // namespace tessel::tool
