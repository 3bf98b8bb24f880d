/*
 * Keeps the bare message beside the prefixed text that what() returns.
 */
#include "store/errors.h"

namespace tessel {

TesselError::TesselError(const std::string& message)
    : std::runtime_error("TesselError: " + message), message_(message) {}

}  // namespace tessel
