#include "store/object/tessel_list_impl.h"

#include "store/box/box_base_impl.h"
#include "store/errors.h"
#include "store/tessel_impl.h"

namespace tessel {

const std::vector<Value>& TesselListImpl::members() {
  if (delegate_) return *delegate_;
  if (!boxFound_) {
    // Only the store has open boxes; a list read through any other registry finds none.
    auto* store = dynamic_cast<TesselImpl*>(&registry_);
    std::shared_ptr<BoxBaseImpl> found = store ? store->getBoxWithoutCheckInternal(boxName_) : nullptr;
    if (!found) throw TesselError("To use this list, you have to open the box \"" + boxName_ + "\" first.");
    box_ = found;
    boxFound_ = true;
  }
  const std::shared_ptr<BoxBaseImpl> box = box_.lock();
  // A box that has gone away was closed first.
  if (!box) throw TesselError("Box has already been closed.");
  box->checkOpen();
  std::vector<Value> members;
  members.reserve(keys_.size());
  for (const Key& key : keys_) {
    if (const FramePtr* frame = box->keystore().get(key)) members.push_back((*frame)->value);
  }
  delegate_ = std::move(members);
  return *delegate_;
}

}  // namespace tessel
