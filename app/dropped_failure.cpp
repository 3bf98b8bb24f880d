/*
 * Rethrows the stored exception to read its message for one line on standard error; `error` must
 * hold one, since rethrowing null is undefined.
 */
#include "app/dropped_failure.h"

#include <iostream>

namespace lirra {

void reportDroppedFailure(std::string_view action, const std::exception_ptr& error) {
  std::cerr << "lirra: " << action << " failed: ";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    std::cerr << e.what();
  } catch (...) {
    std::cerr << "an exception that is not a std::exception";
  }
  std::cerr << std::endl;
}

}  // namespace lirra
