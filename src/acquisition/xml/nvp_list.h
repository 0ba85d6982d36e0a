// Name/value records reported in order of their names: the base of the attribute list and of the declaration
// tables.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "acquisition/xml/xml_kinds.h"

namespace fw {

struct TNvpNode {
  std::string name;
  std::string value;
};

// An owning list of nodes, reported in ascending byte order of their names; nodes of equal names are
// reported newest first, so a lookup finds the one added last. Clear keeps the nodes for reuse: the parser's
// attribute list stops allocating once it has seen its largest tag.
//
// A feed may write a million attributes into one tag or a million declarations into its DTD, so adding a
// node must not cost in proportion to the list. Nodes stay where they were added; a short list keeps the
// reporting order up to date as it grows (a few moves, no allocation); a longer one keeps a search tree
// over the newest node of each name and sorts the reporting order once, the first time a position is asked
// for after a change. Renaming a node in the list is not supported.
template <class TNode>
class TNvpListOf {
 public:
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  TNode& At(int i) { return *items_[Ordered()[static_cast<size_t>(i)]]; }
  const TNode& At(int i) const { return *items_[Ordered()[static_cast<size_t>(i)]]; }

  // Empty text when i is outside 0..Count-1.
  const std::string& NameAt(int i) const { return InRange(i) ? At(i).name : EmptyText(); }
  const std::string& ValueAt(int i) const { return InRange(i) ? At(i).value : EmptyText(); }

  // Exact, case-sensitive; empty text or null when absent.
  const std::string& ValueOf(std::string_view name) const {
    const TNode* node = Lookup(name);
    return node ? node->value : EmptyText();
  }
  const TNode* Lookup(std::string_view name) const {
    if (indexed_) {
      const auto it = index_.find(name);
      return it != index_.end() ? *it : nullptr;
    }
    const size_t at = LowerBound(name);
    return at < order_.size() && items_[order_[at]]->name == name ? items_[order_[at]].get() : nullptr;
  }
  TNode* Lookup(std::string_view name) {
    return const_cast<TNode*>(static_cast<const TNvpListOf*>(this)->Lookup(name));
  }

  TNode& Add(TNode node) {
    Spare() = std::move(node);
    return InsertSpare();
  }

  // The node Add would fill next, reused from an earlier Clear when possible. Every field must be set
  // before InsertSpare puts it in its place.
  TNode& Spare() {
    if (static_cast<size_t>(count_) == items_.size()) items_.push_back(std::make_unique<TNode>());
    return *items_[static_cast<size_t>(count_)];
  }
  TNode& InsertSpare() {
    const auto slot = static_cast<uint32_t>(count_++);
    TNode* node = items_[slot].get();
    if (!indexed_ && slot < kShortList) {
      order_.insert(order_.begin() + static_cast<std::ptrdiff_t>(LowerBound(node->name)), slot);
      return *node;
    }
    if (!indexed_) {
      // Growing past a short list: the tree takes over lookups, starting from the nodes already here.
      for (uint32_t i = 0; i < slot; ++i) IndexNewest(items_[i].get());
      indexed_ = true;
    }
    IndexNewest(node);
    ordered_ = false;
    return *node;
  }

  void Clear() {
    count_ = 0;
    order_.clear();
    index_.clear();
    indexed_ = false;
    ordered_ = true;
  }

 private:
  // Up to this many nodes, inserting into the reporting order moves fewer entries than a tree would cost.
  static constexpr uint32_t kShortList = 32;

  // Orders the tree's nodes by name, and finds one by a name without building a string.
  struct TByName {
    using is_transparent = void;
    static std::string_view Key(const TNode* node) { return node->name; }
    static std::string_view Key(std::string_view name) { return name; }
    template <class TLeft, class TRight>
    bool operator()(const TLeft& left, const TRight& right) const {
      return Key(left) < Key(right);
    }
  };

  bool InRange(int i) const { return i >= 0 && i < count_; }
  static const std::string& EmptyText() {
    static const std::string empty;
    return empty;
  }
  // In the reporting order of a short list: the first position whose name is not below name.
  size_t LowerBound(std::string_view name) const {
    return static_cast<size_t>(
        std::lower_bound(order_.begin(), order_.end(), name,
                         [this](uint32_t slot, std::string_view key) { return items_[slot]->name < key; }) -
        order_.begin());
  }
  void IndexNewest(TNode* node) {
    auto it = index_.lower_bound(std::string_view(node->name));
    if (it != index_.end() && (*it)->name == node->name) it = index_.erase(it);
    index_.insert(it, node);
  }
  // The slots of the nodes in reporting order. Newest first within a name is the reverse of the order they
  // were added in, which a stable sort keeps.
  const std::vector<uint32_t>& Ordered() const {
    if (!ordered_) {
      order_.resize(static_cast<size_t>(count_));
      for (size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<uint32_t>(order_.size() - 1 - i);
      const auto byName = [this](uint32_t a, uint32_t b) { return items_[a]->name < items_[b]->name; };
      if (!std::is_sorted(order_.begin(), order_.end(), byName))
        std::stable_sort(order_.begin(), order_.end(), byName);
      ordered_ = true;
    }
    return order_;
  }

  std::vector<std::unique_ptr<TNode>> items_;  // in the order they were added
  int count_ = 0;
  // Positions of items_ in reporting order; kept current while the list is short, sorted when asked for
  // once it is longer (hence mutable: reading a position may bring it up to date).
  mutable std::vector<uint32_t> order_;
  mutable bool ordered_ = true;
  // Once the list is longer than a short one: the newest node of each name.
  std::set<TNode*, TByName> index_;
  bool indexed_ = false;
};

using TNvpList = TNvpListOf<TNvpNode>;

// One attribute of the current part.
struct TAttr : TNvpNode {
  TAttrValueKind valueKind = TAttrValueKind::Normal;
  TAttrType attrType = TAttrType::Unknown;
};

// The attributes of the current part, reported by name.
class TAttrList : public TNvpListOf<TAttr> {};

}  // namespace fw
