/*
 * Reads a value through the keystore's lookup, falling back to the default only on a miss.
 */
#include "store/box/box_impl.h"

namespace tessel {

Value BoxImpl::get(const Key& key, const Value& defaultValue) const {
  checkOpen();
  const FramePtr* frame = keystore().get(key);
  return frame != nullptr ? (*frame)->value : defaultValue;
}

}  // namespace tessel
