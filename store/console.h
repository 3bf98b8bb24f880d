#pragma once
// The store's console lines: "Restoring compacted file.", "Recovering corrupted box." (followed by
// a line that says what was cut), the type registry's warning about an adapter for every type,
// and the backend's word on what it cannot report otherwise (a compaction turned off after a
// failure, a handle that failed to close). They go through a sink, so that a program can put them
// elsewhere and a test can read them; the default writes each line to standard output.

#include <functional>
#include <string_view>

namespace tessel {

// Receives one line at a time, without its line break; called on the event loop's thread.
using ConsoleSink = std::function<void(std::string_view line)>;

// The default sink: the line and a line break on standard output, flushed at once.
void writeToStandardOutput(std::string_view line);

}  // namespace tessel
