#include "store/io/environment.h"

namespace tessel {

Environment::Environment() : Environment(Options{}) {}

Environment::Environment(Options options)
    : faults_(std::move(options.faults)),
      files_(std::move(options.files)),
      workers_(options.workers ? options.workers : &async::WorkerPool::shared()),
      onLoop_(options.onLoop),
      clock_(std::move(options.clock)) {
  // A test that reads the console lines and names no sink of its own for the lines about damage
  // reads those too.
  if (options.errors) {
    errors_ = std::move(options.errors);
  } else {
    errors_ = options.console ? options.console : ConsoleSink(writeToStandardError);
  }
  console_ = options.console ? std::move(options.console) : ConsoleSink(writeToStandardOutput);
}

const std::shared_ptr<Environment>& Environment::standard() {
  static const std::shared_ptr<Environment> environment = std::make_shared<Environment>();
  return environment;
}

}  // namespace tessel
