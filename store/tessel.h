#pragma once
// Tessel, the record store: the one header for users of the store.
//
// Named key-value boxes held wholly in memory and persisted as append-only files. Start with
// `Tessel().init(path)` (or `initPlume()` once the application has installed its documents
// directory provider), register adapters for record types, then `openBox(name)` and use the box.
// Everything runs on the thread of the event loop the store is used on.

#include "store/box/box_base.h"
#include "store/errors.h"
#include "store/key.h"
#include "store/tessel_impl.h"
#include "store/value.h"

namespace tessel {

// The one store object of the process, made at its first use.
TesselImpl& Tessel();

}  // namespace tessel
