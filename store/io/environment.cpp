#include "store/io/environment.h"

namespace tessel {

Environment::Environment() : Environment(Options{}) {}

Environment::Environment(Options options)
    : faults_(std::move(options.faults)),
      files_(std::move(options.files)),
      workers_(options.workers ? options.workers : &async::WorkerPool::shared()),
      onLoop_(options.onLoop),
      console_(options.console ? std::move(options.console) : ConsoleSink(writeToStandardOutput)) {}

const std::shared_ptr<Environment>& Environment::standard() {
  static const std::shared_ptr<Environment> environment = std::make_shared<Environment>();
  return environment;
}

}  // namespace tessel
