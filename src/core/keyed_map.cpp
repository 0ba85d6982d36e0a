/*
 * Implements the map's hash index and its file form. Add and Grow fill an open-addressing table of
 * (hash, index) slots kept beside the parallel key and value lists. IndexOf walks a key's probe
 * chain for the lowest index, while Delete, DeleteFirst and RemoveSlotOf keep the table in step as
 * entries leave. LoadFromText fills the lists first and indexes them once; ToText writes them back
 * with each "=" in a key escaped. ParseValue and FormatValue pick the value text routines by the
 * Value type of the two instantiations at the end.
 */
#include "core/keyed_map.h"

#include "core/cp1252.h"
#include "core/errors.h"
#include "core/file_util.h"

namespace fw {
namespace {

// Written in place of "=" inside a key, because on reading the first "=" of a line ends the key.
constexpr std::string_view kEqualsEscape = "&equals;";

template <class Value>
Value ParseValue(std::string_view text);
template <>
int8_t ParseValue<int8_t>(std::string_view text) {
  return ParseShortIntValue(text);
}
template <>
int64_t ParseValue<int64_t>(std::string_view text) {
  return ParseCompValue(text);
}

std::string FormatValue(int8_t value) {
  return FormatShortIntValue(value);
}
std::string FormatValue(int64_t value) {
  return FormatCompValue(value);
}

}  // namespace

int8_t ParseShortIntValue(std::string_view text) {
  int32_t value;
  if (!TryStrToInt(text, value)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  // A hand-edited 200 reads as -56: only the low 8 bits are kept.
  return static_cast<int8_t>(static_cast<uint8_t>(value & 0xFF));
}

// The text is read as a floating-point number and passed through RoundToInt64, so the file need
// not hold an integer form.
int64_t ParseCompValue(std::string_view text) {
  double value;
  if (!TryStrToFloat(text, value)) {
    throw EConvertError("'" + std::string(text) + "' is not a valid floating point value");
  }
  return RoundToInt64(value);
}

std::string FormatShortIntValue(int8_t value) {
  return std::to_string(value);
}
std::string FormatCompValue(int64_t value) {
  return FormatGeneralFloat(static_cast<double>(value));
}

template <class Value>
void TKeyedMap<Value>::Add(std::string_view key, Value value) {
  keys_.emplace_back(key);
  values_.push_back(value);
  // Keeps the table at most half full. An empty table (size 0) takes this branch on the first Add,
  // so slots_ exists before any InsertSlot; with 16 slots the ninth entry gives 18 > 16 and the
  // table grows to 32.
  if (static_cast<size_t>(Count()) * 2 > slots_.size()) {
    Grow();  // re-indexes every entry, the new one included
  } else {
    InsertSlot(static_cast<uint32_t>(HashText(key)), static_cast<int32_t>(keys_.size() - 1));
  }
}

template <class Value>
int32_t TKeyedMap<Value>::IndexOf(std::string_view key) const {
  if (slots_.empty()) return -1;
  const uint32_t hash = static_cast<uint32_t>(HashText(key));
  int32_t best = -1;
  // The chain ends at the first empty slot, which the half-full rule guarantees exists. Duplicate
  // keys may lie anywhere in the chain, so all of it is walked and the lowest index kept rather
  // than the first hit.
  for (size_t i = SlotOf(hash);; i = (i + 1) & (slots_.size() - 1)) {
    const TSlot& slot = slots_[i];
    if (slot.at < 0) break;
    if (slot.hash == hash && (best < 0 || slot.at < best) && SameText(keys_[slot.at], key)) {
      best = slot.at;
    }
  }
  // Slots hold list indexes; subtracting first_ turns one into a position, e.g. index 7 with
  // first_ 5 is position 2.
  return best < 0 ? -1 : best - static_cast<int32_t>(first_);
}

template <class Value>
bool TKeyedMap<Value>::Delete(int32_t pos) {
  if (pos < 0 || pos >= Count()) return false;
  const int32_t at = static_cast<int32_t>(first_) + pos;
  // Must run before the erase below, since RemoveSlotOf hashes keys_[at] to find the slot.
  RemoveSlotOf(at);
  for (TSlot& slot : slots_) {
    if (slot.at > at) --slot.at;
  }
  keys_.erase(keys_.begin() + at);
  values_.erase(values_.begin() + at);
  return true;
}

template <class Value>
void TKeyedMap<Value>::DeleteFirst(int32_t count) {
  if (count <= 0) return;
  if (count >= Count()) {
    Clear();
    return;
  }
  // Each slot is removed while its key is still in keys_; advancing first_ then marks the place
  // unused.
  for (int32_t i = 0; i < count; ++i) RemoveSlotOf(static_cast<int32_t>(first_++));
  // The places left unused are reclaimed once they are as many as the entries kept, so moving the kept
  // entries down and indexing them afresh costs no more than the removals that made the room.
  if (first_ < static_cast<size_t>(Count())) return;
  // With 10 entries, DeleteFirst(5) leaves first_ 5 and Count 5, so the places are erased here;
  // DeleteFirst(4) leaves first_ 4 below Count 6 and returns above.
  keys_.erase(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(first_));
  values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(first_));
  first_ = 0;
  Grow();  // also fits the table to what is left
}

template <class Value>
void TKeyedMap<Value>::Clear() {
  keys_.clear();
  values_.clear();
  first_ = 0;
  slots_.clear();
}

template <class Value>
void TKeyedMap<Value>::Grow() {
  // The smallest power of two from 16 up that is at least twice Count: 20 entries give 16, 32,
  // then 64. Only places from first_ up are inserted, so slots of unused places vanish.
  size_t size = 16;
  while (size < static_cast<size_t>(Count()) * 2) size *= 2;
  slots_.assign(size, TSlot{0, -1});
  for (size_t at = first_; at < keys_.size(); ++at) {
    InsertSlot(static_cast<uint32_t>(HashText(keys_[at])), static_cast<int32_t>(at));
  }
}

template <class Value>
void TKeyedMap<Value>::InsertSlot(uint32_t hash, int32_t at) {
  // Linear probing from the home slot to the first free one; the mask wrap relies on the
  // power-of-two size.
  size_t i = SlotOf(hash);
  while (slots_[i].at >= 0) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = TSlot{hash, at};
}

template <class Value>
void TKeyedMap<Value>::RemoveSlotOf(int32_t at) {
  const size_t mask = slots_.size() - 1;
  // The slot is found by probing from the key's home until its index matches, so the key must
  // still be in keys_.
  size_t i = SlotOf(static_cast<uint32_t>(HashText(keys_[static_cast<size_t>(at)])));
  while (slots_[i].at != at) i = (i + 1) & mask;
  // Backward-shift deletion keeps every probe chain unbroken without tombstones.
  size_t hole = i;
  for (size_t j = (hole + 1) & mask; slots_[j].at >= 0; j = (j + 1) & mask) {
    const size_t home = SlotOf(slots_[j].hash);
    // Move slot j into the hole when its home does not lie cyclically in (hole, j].
    const bool homeInRange = hole <= j ? (home > hole && home <= j) : (home > hole || home <= j);
    if (!homeInRange) {
      slots_[hole] = slots_[j];
      hole = j;
    }
  }
  // The last hole left by the shifts becomes empty and ends the chain there.
  slots_[hole] = TSlot{0, -1};
}

template <class Value>
void TKeyedMap<Value>::LoadFromFile(const std::string& path) {
  Clear();
  std::string content;
  if (!ReadFileToString(path, content)) return;
  LoadFromText(TextFromFile(std::move(content)));
}

template <class Value>
void TKeyedMap<Value>::LoadFromText(std::string_view content) {
  Clear();
  // Build the lists first and the index once at the end; a conversion error still indexes what was read.
  size_t lines = 0;
  // Counting line feeds gives an upper bound on the entries (plus one for a last line without a
  // break), so the lists do not reallocate while reading.
  for (char c : content) lines += c == '\n';
  keys_.reserve(lines + 1);
  values_.reserve(lines + 1);
  // Runs on both the normal and the error path, so entries read before a bad line can still be
  // looked up.
  const auto finish = [this] {
    if (!keys_.empty()) Grow();
  };
  std::string_view rest(content);
  try {
    while (!rest.empty()) {
      const size_t eol = rest.find('\n');
      std::string_view line = rest.substr(0, eol);
      rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      const size_t eq = line.find('=');
      if (eq == std::string_view::npos) continue;
      const std::string_view rawKey = line.substr(0, eq);
      // Parsed before the key is stored, so a failing line adds neither key nor value and the two
      // lists keep the same length.
      const Value value = ParseValue<Value>(line.substr(eq + 1));
      if (rawKey.find('&') == std::string_view::npos) {
        keys_.emplace_back(rawKey);
      } else {
        keys_.push_back(ReplaceText(rawKey, kEqualsEscape, "="));
      }
      values_.push_back(value);
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  // Only blanks and line breaks count as empty: "\r\n\r\n" loads as an empty map, but "abc"
  // throws.
  if (keys_.empty() && content.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    throw EConvertError("the file holds no line of the form key=value");
  }
}

template <class Value>
std::string TKeyedMap<Value>::ToText() const {
  std::string out;
  size_t size = 0;
  // Eight bytes per entry roughly covers "=", CR LF and a short value; longer output still grows
  // the string.
  for (size_t i = first_; i < keys_.size(); ++i) size += keys_[i].size() + 8;
  out.reserve(size);
  for (size_t i = first_; i < keys_.size(); ++i) {
    const std::string& key = keys_[i];
    if (key.find('=') == std::string::npos) {
      out += key;
    } else {
      out += ReplaceAll(key, "=", kEqualsEscape);
    }
    out += '=';
    out += FormatValue(values_[i]);
    out += "\r\n";
  }
  return out;
}

template <class Value>
void TKeyedMap<Value>::SaveToFile(const std::string& path) const {
  WriteFileAtomically(path, ToText());
}

// Explicit instantiations for the only two value types the member definitions here are compiled
// for.
template class TKeyedMap<int8_t>;
template class TKeyedMap<int64_t>;

}  // namespace fw
