// TCompMap: text to 64-bit integer, in insertion order (the links of recently shown articles and their
// times).
#pragma once

#include "core/keyed_map.h"

namespace fw {

class TCompMap : public TKeyedMap<int64_t> {
 public:
  // pos must lie in 0..Count()-1.
  void SetValueAt(int32_t pos, int64_t value) { ValueRef(pos) = value; }
};

}  // namespace fw
