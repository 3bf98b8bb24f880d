#include "plume/core/diagnostics.h"

#include <cstdio>
#include <iostream>
#include <mutex>

namespace plume {

namespace {
std::mutex& streamMutex() {
  static std::mutex mutex;
  return mutex;
}
}  // namespace

void diagnostic(std::string_view line) {
  std::lock_guard lock(streamMutex());
  std::cerr << line << '\n';
  std::cerr.flush();
}

void resyncOutputStreams() {
  std::lock_guard lock(streamMutex());
  std::fflush(stdout);
  std::fflush(stderr);
  std::clearerr(stdout);
  std::clearerr(stderr);
  std::ios::sync_with_stdio(true);
  // A write made while a stream led nowhere (a program without a console) leaves the stream
  // failed, and a failed stream writes nothing more until cleared.
  for (std::ostream* stream : {&std::cout, &std::cerr, &std::clog}) stream->clear();
  for (std::wostream* stream : {&std::wcout, &std::wcerr, &std::wclog}) stream->clear();
}

}  // namespace plume
