#pragma once
// The store's console lines: "Restoring compacted file.", the type registry's warning about an
// adapter for every type, and the backend's word on what it cannot report otherwise (a compaction
// turned off after a failure, a handle that failed to close) go to standard output; the lines
// about damage found in a box file ("Recovering corrupted box.", a line that says what was cut
// and one that says where the cut bytes were kept) go to standard error. They go through sinks
// (store/io/environment.h), so that a program can put them elsewhere and a test can read them.

#include <functional>
#include <string_view>

namespace tessel {

// Receives one line at a time, without its line break; called on the event loop's thread.
using ConsoleSink = std::function<void(std::string_view line)>;

// The default sink: the line and a line break on standard output, flushed at once.
void writeToStandardOutput(std::string_view line);
// The sink of the lines about damage: the line and a line break on standard error.
void writeToStandardError(std::string_view line);

}  // namespace tessel
