/*
 * Adds two operations to a keyed map of signed 8-bit values: lookup by key that throws when the
 * key is absent, and writes by position that check the bounds first.
 */
#include "core/short_int_map.h"

#include "core/errors.h"

namespace fw {

int8_t TShortIntMap::Get(std::string_view key) const {
  const int32_t pos = IndexOf(key);
  if (pos < 0) throw EError("No such key:" + std::string(key));
  return ValueAt(pos);
}

bool TShortIntMap::SetValueAt(int32_t pos, int8_t value) {
  if (pos < 0 || pos >= Count()) return false;
  ValueRef(pos) = value;
  return true;
}

}  // namespace fw
