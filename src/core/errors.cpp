#include "core/errors.h"

namespace fw {

void Assert(bool condition) {
  if (!condition) throw EAssertionFailure();
}

}  // namespace fw
