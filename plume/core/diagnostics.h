#pragma once
// The engine's own diagnostics: lines on standard error, through the engine's C++ standard
// streams (which the engine library links in, so they are its own, not the host's).

#include <string_view>

namespace plume {

// Writes `line` and a line end to standard error. Any thread.
void diagnostic(std::string_view line);

// Points the engine's streams at the process's current standard output and error again, after
// the host re-opened them (a console made for a debugger): the C++ streams follow the C ones
// again, and a stream that failed while there was nothing to write to works again.
void resyncOutputStreams();

}  // namespace plume
