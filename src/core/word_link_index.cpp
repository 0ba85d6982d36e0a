/*
 * Indexes a list of word links in two ways. An open-addressing hash table maps a (wordA, wordB)
 * pair to the position of its first link, and per-word parallel lists give every wordB and link
 * position reached from a wordA. Sync indexes only the links appended since the previous call and
 * falls back to Rebuild when the list has shrunk, so links already indexed are not checked again.
 * Each slot holds a link position and the high 32 bits of the pair hash. The table size is a power
 * of two and the table is kept at most half full, so every probe reaches an empty slot.
 */
#include "core/word_link_index.h"

namespace fw {
namespace {

uint64_t PairHash(int32_t a, int32_t b) {
  // The finaliser of MurmurHash3: every bit of both positions reaches both halves of the result.
  uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(a)) << 32) | static_cast<uint32_t>(b);
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  return h;
}

}  // namespace

void TWordLinkIndex::Clear() {
  slots_.clear();
  used_ = 0;
  fromWords_.clear();
  fromLinks_.clear();
  indexed_ = 0;
}

void TWordLinkIndex::Rebuild(const TWordLinks& links) {
  Clear();
  // Size everything once: the table for every link, each word's list for its links.
  size_t size = 16;
  while (size < links.size() * 2) size *= 2;
  slots_.assign(size, TSlot{0, -1});
  std::vector<int32_t> degree;
  for (const TWordLink& l : links) {
    // The counts include links whose wordB is negative, which Add skips, so the reserve can be
    // slightly larger than the lists need.
    if (l.wordA < 0) continue;
    if (static_cast<size_t>(l.wordA) >= degree.size()) degree.resize(static_cast<size_t>(l.wordA) + 1, 0);
    ++degree[static_cast<size_t>(l.wordA)];
  }
  fromWords_.resize(degree.size());
  fromLinks_.resize(degree.size());
  for (size_t a = 0; a < degree.size(); ++a) {
    fromWords_[a].reserve(static_cast<size_t>(degree[a]));
    fromLinks_[a].reserve(static_cast<size_t>(degree[a]));
  }
  Sync(links);
}

void TWordLinkIndex::Sync(const TWordLinks& links) {
  if (links.size() < indexed_) {
    Rebuild(links);
    return;
  }
  for (; indexed_ < links.size(); ++indexed_) Add(links, static_cast<int32_t>(indexed_));
}

void TWordLinkIndex::Add(const TWordLinks& links, int32_t link) {
  const TWordLink& l = links[static_cast<size_t>(link)];
  // Positions below 0 name no word; such a link is never found, as no word can ask for it.
  if (l.wordA < 0 || l.wordB < 0) return;
  // Growing before probing keeps at least half the slots empty, which the open-ended probe loops
  // here and in Find rely on to stop.
  if ((used_ + 1) * 2 > slots_.size()) Grow(links);
  const uint64_t h = PairHash(l.wordA, l.wordB);
  // The tag lets most occupied slots be passed over without reading the link they point at.
  const uint32_t tag = static_cast<uint32_t>(h >> 32);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    TSlot& slot = slots_[i];
    if (slot.link < 0) {
      slot = TSlot{tag, link};
      ++used_;
      break;
    }
    if (slot.tag == tag) {
      const TWordLink& other = links[static_cast<size_t>(slot.link)];
      // A duplicate also stays out of the per-word lists, so From lists each pair once.
      if (other.wordA == l.wordA && other.wordB == l.wordB) return;  // a later duplicate: the first one stays
    }
  }
  const auto a = static_cast<size_t>(l.wordA);
  if (a >= fromWords_.size()) {
    fromWords_.resize(a + 1);
    fromLinks_.resize(a + 1);
  }
  fromWords_[a].push_back(l.wordB);
  fromLinks_[a].push_back(link);
}

void TWordLinkIndex::Grow(const TWordLinks& links) {
  std::vector<TSlot> old = std::move(slots_);
  slots_.assign(old.empty() ? 16 : old.size() * 2, TSlot{0, -1});
  const size_t mask = slots_.size() - 1;
  for (const TSlot& s : old) {
    if (s.link < 0) continue;
    const TWordLink& l = links[static_cast<size_t>(s.link)];
    size_t i = PairHash(l.wordA, l.wordB) & mask;
    while (slots_[i].link >= 0) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

int32_t TWordLinkIndex::Find(const TWordLinks& links, int32_t a, int32_t b) const {
  if (slots_.empty()) return -1;
  const uint64_t h = PairHash(a, b);
  const uint32_t tag = static_cast<uint32_t>(h >> 32);
  const size_t mask = slots_.size() - 1;
  for (size_t i = h & mask;; i = (i + 1) & mask) {
    const TSlot& slot = slots_[i];
    // An empty slot ends the chain; entries are never removed, so no matching pair can lie beyond
    // one.
    if (slot.link < 0) return -1;
    if (slot.tag == tag) {
      const TWordLink& l = links[static_cast<size_t>(slot.link)];
      if (l.wordA == a && l.wordB == b) return slot.link;
    }
  }
}

TLinksFrom TWordLinkIndex::From(int32_t a) const {
  // A negative or unknown word gives an empty result and does not fail.
  if (a < 0 || static_cast<size_t>(a) >= fromWords_.size()) return {};
  return TLinksFrom{fromWords_[static_cast<size_t>(a)], fromLinks_[static_cast<size_t>(a)]};
}

}  // namespace fw
