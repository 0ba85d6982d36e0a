/*
 * Names a caught exception's kind, and raises the assertion failure for a condition that does not
 * hold.
 */
#include "core/errors.h"

namespace fw {

std::string ErrorKindName(const std::exception& e) {
  if (dynamic_cast<const EConvertError*>(&e)) return "EConvertError";
  if (dynamic_cast<const EInOutError*>(&e)) return "EInOutError";
  if (dynamic_cast<const EAssertionFailure*>(&e)) return "EAssertionFailure";
  // Tested after the derived kinds, since each of them is also an EError.
  if (dynamic_cast<const EError*>(&e)) return "EError";
  return "Exception";
}

void Assert(bool condition) {
  if (!condition) throw EAssertionFailure();
}

}  // namespace fw
