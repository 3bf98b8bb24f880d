#pragma once
// BoxImpl: the box of this system, for values of any type.

#include "store/box/box_base_impl.h"

namespace tessel {

class BoxImpl final : public BoxBaseImpl, public Box {
 public:
  using BoxBaseImpl::BoxBaseImpl;

  Value get(const Key& key, const Value& defaultValue = Value()) const override;
};

}  // namespace tessel
