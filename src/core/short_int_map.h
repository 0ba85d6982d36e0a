// TShortIntMap: word to signed 8-bit weight, in insertion order (the learned word weights).
#pragma once

#include "core/keyed_map.h"

namespace fw {

class TShortIntMap : public TKeyedMap<int8_t> {
 public:
  // The value of the first entry whose key matches; EError "No such key:" + key when none does.
  int8_t Get(std::string_view key) const;
  // False when pos is not below the count; otherwise stores the value.
  bool SetValueAt(int32_t pos, int8_t value);
};

}  // namespace fw
