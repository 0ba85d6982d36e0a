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
// so it costs one pass over the table, like the removal from the lists themselves. DeleteFirst instead
// leaves the oldest entries' places in the lists unused and reclaims them once they are as many as the
// entries kept, so that dropping old entries costs, over time, a constant amount per entry.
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
  // True when some entry whose key equals key exactly (letter case too) has a value for which
  // accept(value) is true. Only the entries sharing the key's index chain are compared.
  template <class Accept>
  bool AnyExact(std::string_view key, Accept accept) const;
  // False when pos is not below Count(); otherwise removes the entry and moves every later entry down one.
  bool Delete(int32_t pos);
  // Removes the count oldest entries (all when count >= Count()); every later entry moves down by count.
  void DeleteFirst(int32_t count);
  void Clear();
  int32_t Count() const { return static_cast<int32_t>(keys_.size() - first_); }
  // pos must lie in 0..Count()-1.
  const std::string& KeyAt(int32_t pos) const { return keys_[first_ + static_cast<size_t>(pos)]; }
  Value ValueAt(int32_t pos) const { return values_[first_ + static_cast<size_t>(pos)]; }

  // Clears the map, then adds every line of the file in order. A missing file leaves the map empty.
  // A line whose value cannot be converted stops the load with EConvertError; the entries read before it
  // stay. A file with something besides blank lines but not one entry (junk, zeros after a power cut) is
  // no file of ours: EConvertError too, so that it is not taken for an empty map and saved over its backup.
  // EInOutError when the file exists but cannot be read.
  void LoadFromFile(const std::string& path);
  // The same from the text of such a file.
  void LoadFromText(std::string_view content);
  // Writes every entry in position order (crash-safe replace). EInOutError when it cannot be written.
  void SaveToFile(const std::string& path) const;
  // The file text that SaveToFile writes.
  std::string ToText() const;

 protected:
  // The value of the entry at pos, which must lie in 0..Count()-1.
  Value& ValueRef(int32_t pos) { return values_[first_ + static_cast<size_t>(pos)]; }

 private:
  struct TSlot {
    uint32_t hash;  // low 32 bits of HashText
    int32_t at;     // index into keys_ and values_ (not a position: first_ is not subtracted); -1 = empty
  };
  void Grow();
  void InsertSlot(uint32_t hash, int32_t at);
  void RemoveSlotOf(int32_t at);
  size_t SlotOf(uint32_t hash) const { return hash & (slots_.size() - 1); }

  // The entries at indexes first_ and above; the places below first_ belong to entries DeleteFirst removed
  // and are no longer in the index.
  std::vector<std::string> keys_;
  std::vector<Value> values_;
  size_t first_ = 0;
  std::vector<TSlot> slots_;  // size is zero or a power of two, at most half full
};

template <class Value>
template <class Accept>
bool TKeyedMap<Value>::AnyExact(std::string_view key, Accept accept) const {
  if (slots_.empty()) return false;
  // Every entry whose key matches in any letter case lies in the chain of slots from the key's home to
  // the next empty slot.
  const uint32_t hash = static_cast<uint32_t>(HashText(key));
  for (size_t i = SlotOf(hash);; i = (i + 1) & (slots_.size() - 1)) {
    const TSlot& slot = slots_[i];
    if (slot.at < 0) return false;
    const auto at = static_cast<size_t>(slot.at);
    if (slot.hash == hash && keys_[at] == key && accept(values_[at])) return true;
  }
}

// Reads the value texts of the two map kinds; each raises EConvertError for a text that is not a value.
int8_t ParseShortIntValue(std::string_view text);
int64_t ParseCompValue(std::string_view text);
std::string FormatShortIntValue(int8_t value);
std::string FormatCompValue(int64_t value);

}  // namespace fw
