// Name/value records kept sorted by name: the base of the attribute list and of the declaration tables.
#pragma once

#include <memory>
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

// An owning list of nodes in ascending byte order of their names. A node whose name equals an existing one
// is inserted before it, so a lookup finds the one added last. Clear keeps the nodes for reuse: the parser's
// attribute list stops allocating once it has seen its largest tag.
template <class TNode>
class TNvpListOf {
 public:
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }

  TNode& At(int i) { return *items_[static_cast<size_t>(i)]; }
  const TNode& At(int i) const { return *items_[static_cast<size_t>(i)]; }

  // Empty text when i is outside 0..Count-1.
  const std::string& NameAt(int i) const { return InRange(i) ? At(i).name : EmptyText(); }
  const std::string& ValueAt(int i) const { return InRange(i) ? At(i).value : EmptyText(); }

  // Exact, case-sensitive; empty text or null when absent.
  const std::string& ValueOf(std::string_view name) const {
    const TNode* node = Lookup(name);
    return node ? node->value : EmptyText();
  }
  const TNode* Lookup(std::string_view name) const {
    const int i = LowerBound(name);
    return i < count_ && At(i).name == name ? &At(i) : nullptr;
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
    const auto spare = static_cast<size_t>(count_);
    const auto at = static_cast<size_t>(LowerBound(items_[spare]->name));
    if (at != spare) {
      std::unique_ptr<TNode> node = std::move(items_[spare]);
      for (size_t i = spare; i > at; --i) items_[i] = std::move(items_[i - 1]);
      items_[at] = std::move(node);
    }
    ++count_;
    return *items_[at];
  }

  void Clear() { count_ = 0; }

 private:
  bool InRange(int i) const { return i >= 0 && i < count_; }
  static const std::string& EmptyText() {
    static const std::string empty;
    return empty;
  }
  int LowerBound(std::string_view name) const {
    int lo = 0;
    int hi = count_;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      if (std::string_view(At(mid).name) < name) {
        lo = mid + 1;
      } else {
        hi = mid;
      }
    }
    return lo;
  }

  std::vector<std::unique_ptr<TNode>> items_;
  int count_ = 0;
};

using TNvpList = TNvpListOf<TNvpNode>;

// One attribute of the current part.
struct TAttr : TNvpNode {
  TAttrValueKind valueKind = TAttrValueKind::Normal;
  TAttrType attrType = TAttrType::Unknown;
};

// The attributes of the current part, sorted by name.
class TAttrList : public TNvpListOf<TAttr> {};

}  // namespace fw
