/*
 * Keeps the entities being expanded as a stack of reusable nodes; each node reads either an
 * external entity's parser document or its own copied text.
 */
#include "acquisition/xml/entity_stack.h"

#include "acquisition/xml/xml_parser.h"

namespace fw {

TEntityStackNode::TEntityStackNode() = default;
TEntityStackNode::~TEntityStackNode() = default;

const char* TEntityStackNode::Begin() const {
  return parser ? parser->Document().data() : text.c_str();
}

const char* TEntityStackNode::End() const {
  return parser ? parser->Document().data() + parser->Document().size() : text.c_str() + text.size();
}

TEntityStackNode& TEntityStack::Push() {
  // A new node is allocated only when every kept node is in use. Otherwise a popped node is
  // reused, after clearing its text and parser so nothing from its last use leaks in.
  if (static_cast<size_t>(count_) == nodes_.size()) nodes_.push_back(std::make_unique<TEntityStackNode>());
  TEntityStackNode& node = *nodes_[static_cast<size_t>(count_++)];
  node.text.clear();
  node.parser.reset();
  return node;
}

void TEntityStack::Pop() {
  // Popping an empty stack does nothing.
  if (count_ == 0) return;
  Top().parser.reset();
  --count_;
}

void TEntityStack::Clear() {
  while (count_ > 0) Pop();
}

}  // namespace fw
