// TContentOperands: the operand stack of one content interpretation. Items
// are token texts (views into the content); operators pop from the top and
// never clear it, so what they leave simply stays below.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "structure/parser.h"

namespace pagelore {

class TContentOperands {
 public:
  void Push(std::string_view Token) { Items_.push_back(Token); }
  // The top item, or "" from an empty stack.
  std::string_view PopString() {
    if (Items_.empty()) return {};
    std::string_view t = Items_.back();
    Items_.pop_back();
    return t;
  }
  // The top item read as a number (0 for text that is not one, and from an empty stack).
  double PopNumber() { return ParseRealToken(PopString()); }
  void Pop(size_t N) { Items_.resize(N < Items_.size() ? Items_.size() - N : 0); }
  // The top Count items (fewer when the stack holds fewer), bottom to top.
  std::span<const std::string_view> Top(size_t Count) const {
    size_t n = Count < Items_.size() ? Count : Items_.size();
    return std::span<const std::string_view>(Items_.data() + (Items_.size() - n), n);
  }
  size_t Size() const { return Items_.size(); }
  void Reserve(size_t N) { Items_.reserve(N); }

 private:
  std::vector<std::string_view> Items_;
};

}  // namespace pagelore
