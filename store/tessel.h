#pragma once
// Tessel, the record store: the one header for users of the store.
//
// Named key-value boxes held wholly in memory and persisted as append-only files. Start with
// `Tessel().init(path)` (or `initPlume()` once the application has installed its documents
// directory provider), register adapters for record types, then `openBox(name)` and use the box.
// Everything runs on the thread of the event loop the store is used on.
//
// Box files are reached through an Environment (store/io/environment.h): the file operations,
// the workers that run them and the sink of the console lines. The global store uses the
// standard one. A test that needs the real file backend to fail (a full disk during a write, a
// rename that does not happen) or that reads the console lines makes a store of its own on an
// environment it built:
//
//   auto environment = std::make_shared<tessel::Environment>(tessel::Environment::Options{
//       .faults = [](tessel::io::Operation op, const std::string& path) {
//         if (op == tessel::io::Operation::Write && path.ends_with(".tessel")) throw std::runtime_error("disk full");
//       }});
//   tessel::TesselImpl store([environment] {
//     return std::make_shared<tessel::BackendManager>(tessel::BackendManager::select(environment));
//   });
//   store.init(directory);

#include "store/backend/vm/backend_manager.h"
#include "store/box/box_base.h"
#include "store/errors.h"
#include "store/io/environment.h"
#include "store/key.h"
#include "store/tessel_impl.h"
#include "store/value.h"

namespace tessel {

// The one store object of the process, made at its first use.
TesselImpl& Tessel();

}  // namespace tessel
