#pragma once
// Reading a box file for inspection, without the store: no lock is taken and nothing is written,
// so a box that a running program holds can be looked at.

#include <cstdint>
#include <memory>
#include <string>

#include "store/box/keystore.h"
#include "store/registry/type_registry.h"
#include "store/value.h"

namespace tessel::tool {

struct BoxFileContents {
  // The live entries, in key order.
  std::unique_ptr<Keystore> keystore;
  // Good frames read, in file order.
  std::int64_t frames = 0;
  // The file's length.
  std::int64_t bytes = 0;
  // Where the good frames end when the file has a damaged tail, else -1.
  std::int64_t damagedAt = -1;
};

// Reads every good frame of the file into a keystore, as the store would when it opens the box.
// Raises the file system's error for an unreadable file and the decoding error of a frame whose
// checksum holds but whose contents do not decode.
BoxFileContents readBoxFile(const std::string& path, TypeRegistry& registry);

}  // namespace tessel::tool
