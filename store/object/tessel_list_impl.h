#pragma once
// TesselListImpl: the TesselList read from a box file: a box name and keys, bound to the store
// registry, resolved into members on first use and cached from then on.
//
// Resolving asks the store for the open box of that name without opening one; when none is
// open it raises TesselError "To use this list, you have to open the box "NAME" first.", and a
// closed box raises the box's own error. Keys the box no longer holds are skipped.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/object/tessel_list.h"
#include "store/registry/type_registry.h"

namespace tessel {

class BoxBaseImpl;

class TesselListImpl final : public TesselList {
 public:
  // `registry` is the store registry (the store itself) that lists resolve through; it must
  // outlive the list.
  TesselListImpl(TypeRegistry& registry, std::string boxName, std::vector<Key> keys)
      : boxName_(std::move(boxName)), keys_(std::move(keys)), registry_(registry) {}

  const std::string& boxName() const override { return boxName_; }
  const std::vector<Key>& keys() const override { return keys_; }
  const std::vector<Value>& members() override;

 private:
  std::string boxName_;
  std::vector<Key> keys_;
  TypeRegistry& registry_;
  std::optional<std::vector<Value>> delegate_;
  // Weak, so that a list held in a box never keeps a box alive (a list may even refer to the box
  // that holds it).
  std::weak_ptr<BoxBaseImpl> box_;
  bool boxFound_ = false;
};

}  // namespace tessel
