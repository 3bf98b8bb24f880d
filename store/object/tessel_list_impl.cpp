#include "store/object/tessel_list_impl.h"

#include "store/errors.h"

namespace tessel {

const std::vector<Value>& TesselListImpl::members() {
  if (delegate_) return *delegate_;
  throw TesselError("To use this list, you have to open the box \"" + boxName_ + "\" first.");
}

}  // namespace tessel
