#pragma once
// What each platform backend provides to the embedder API's shared functions
// (embedder_api.cpp): its view controller, and where the running executable lies. The backend
// defines struct PlumeViewController, which holds the view session.

#include <filesystem>
#include <memory>

#include "plume/core/engine.h"
#include "plume/core/view_session.h"

struct PlumeViewController;

namespace plume {

// Opens the view (`width` x `height` device pixels) for an engine and starts its application.
// Throws std::runtime_error with the reason, having released everything it made, the engine
// included. Platform thread.
PlumeViewController* openViewController(int width, int height, std::unique_ptr<PlumeEngine> engine);
// Stops the application, then the engine, then the view. Platform thread.
void closeViewController(PlumeViewController* controller);
ViewSession& sessionOf(PlumeViewController& controller);

// The folder of the running executable, which relative project paths are resolved against.
std::filesystem::path executableDirectory();

}  // namespace plume
