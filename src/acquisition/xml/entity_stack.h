// The stack of entities the scanner has stepped into, so that it can come back where each reference stood.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace fw {

class TXmlParser;

// One entity being scanned: where scanning resumes when the entity's text is used up, and the text itself.
struct TEntityStackNode {
  TEntityStackNode();
  ~TEntityStackNode();
  TEntityStackNode(const TEntityStackNode&) = delete;
  TEntityStackNode& operator=(const TEntityStackNode&) = delete;

  // The zero-terminated text being scanned: the nested parser's document, or the copied replacement text.
  // A copy, because a declaration read while the entity is being scanned may replace the entity's value.
  const char* Begin() const;
  const char* End() const;

  const char* resumePos = nullptr;  // in the buffer below this one
  const char* resumeEnd = nullptr;  // the zero byte that ends that buffer
  std::string text;
  std::unique_ptr<TXmlParser> parser;  // an external entity's own parser, or none
};

// Last in, first out. Popped nodes are kept for reuse so that deep or repeated expansion does not allocate.
class TEntityStack {
 public:
  int Count() const { return count_; }
  bool Empty() const { return count_ == 0; }
  TEntityStackNode& Top() { return *nodes_[static_cast<size_t>(count_ - 1)]; }

  // A fresh node on top; its fields are left for the caller to fill.
  TEntityStackNode& Push();
  // Removes the top node, freeing its nested parser.
  void Pop();
  void Clear();

 private:
  std::vector<std::unique_ptr<TEntityStackNode>> nodes_;
  int count_ = 0;
};

}  // namespace fw
