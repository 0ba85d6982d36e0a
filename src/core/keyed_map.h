// The insertion-ordered, case-insensitive map behind TShortIntMap and TCompMap, with its line file format.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text.h"

namespace fw {

// Entries keep their insertion order and every entry has a position (0 = oldest); a position changes
// only when an entry before it is deleted, because other data (the word links) names entries by position.
// Duplicate keys are allowed; every look-up finds the first (lowest position) entry whose key matches
// without regard to letter case.
//
// Look-ups use a hash index beside the lists: an open-addressing table of (hash, position) pairs with
// linear probing. Delete shifts the positions after the removed entry in both the lists and the table,
// so it costs one pass over the table, like the removal from the lists themselves.
//
// File form: one line per entry in position order, "key=value" + CR LF, with every "=" of the key written
// as "&equals;". Reading splits at the first "=", skips lines without one, and turns "&equals;" (any case)
// back into "=".
//
// No lock of its own: the owner guards it.
template <class Value>
class TKeyedMap {
 public:
  void Add(std::string_view key, Value value);
  // Position of the first entry whose key matches, or -1.
  int32_t IndexOf(std::string_view key) const;
  // False when pos is not below Count(); otherwise removes the entry and moves every later entry down one.
  bool Delete(int32_t pos);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(keys_.size()); }
  // pos must lie in 0..Count()-1.
  const std::string& KeyAt(int32_t pos) const { return keys_[static_cast<size_t>(pos)]; }
  Value ValueAt(int32_t pos) const { return values_[static_cast<size_t>(pos)]; }

  // Clears the map, then adds every line of the file in order. A missing file leaves the map empty.
  // A line whose value cannot be converted stops the load with EConvertError; the entries read before it
  // stay. EInOutError when the file exists but cannot be read.
  void LoadFromFile(const std::string& path);
  // The same from the text of such a file.
  void LoadFromText(std::string_view content);
  // Writes every entry in position order (crash-safe replace). EInOutError when it cannot be written.
  void SaveToFile(const std::string& path) const;
  // The file text that SaveToFile writes.
  std::string ToText() const;

 protected:
  std::vector<std::string> keys_;
  std::vector<Value> values_;

 private:
  struct TSlot {
    uint32_t hash;  // low 32 bits of HashText
    int32_t pos;    // -1 = empty
  };
  void Grow();
  void InsertSlot(uint32_t hash, int32_t pos);
  void RemoveSlotOf(int32_t pos);
  size_t SlotOf(uint32_t hash) const { return hash & (slots_.size() - 1); }

  std::vector<TSlot> slots_;  // size is zero or a power of two, at most half full
};

// Reads the value texts of the two map kinds; each raises EConvertError for a text that is not a value.
int8_t ParseShortIntValue(std::string_view text);
int64_t ParseCompValue(std::string_view text);
std::string FormatShortIntValue(int8_t value);
std::string FormatCompValue(int64_t value);

}  // namespace fw
