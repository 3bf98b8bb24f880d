#pragma once
// TesselList: a stored list of references to the entries of another box, by key.
//
// It is stored as the box name and the keys; its members are resolved through the store on
// first use (the box must be open then) and cached. Members whose keys the box no longer holds
// are skipped. Only read operations are offered.

#include <string>
#include <vector>

#include "store/key.h"
#include "store/value.h"

namespace tessel {

class TesselList {
 public:
  virtual ~TesselList() = default;

  // What is stored.
  virtual const std::string& boxName() const = 0;
  virtual const std::vector<Key>& keys() const = 0;

  // The resolved members, in stored key order. Raises TesselError when the box is not open.
  virtual const std::vector<Value>& members() = 0;
};

}  // namespace tessel
