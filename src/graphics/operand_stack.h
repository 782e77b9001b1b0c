// TContentOperands: the operand stack of one content interpretation. Items
// are token texts (views into the content); operators pop from the top and
// never clear it, so what they leave simply stays below. A token becomes a
// number only when its operator pops it as one.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "structure/parser.h"

namespace pagelore {

// The value ParseRealToken gives a token in the forms writers use (an
// optional '-', up to 18 digits, an optional '.' and digits), read in one
// pass into Value; false for any other token.
inline bool PlainNumber(std::string_view Token, double& Value) {
  static constexpr double kTens[10] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  const char* p = Token.data();
  const char* const end = p + Token.size();
  const bool negative = p < end && *p == '-';
  if (negative) ++p;
  uint64_t whole = 0;
  int digits = 0;
  for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p, ++digits) {
    if (digits == 18) return false;
    whole = whole * 10 + static_cast<unsigned>(*p - '0');
  }
  if (p == end) {
    // "-0" is 0, not -0.
    if (digits == 0) return false;
    const int64_t v = static_cast<int64_t>(whole);
    Value = static_cast<double>(negative ? -v : v);
    return true;
  }
  if (*p != '.') return false;
  ++p;
  // Only the first nine digits of the fraction count.
  uint64_t fraction = 0;
  int places = 0;
  for (; p < end && static_cast<unsigned>(*p - '0') < 10; ++p)
    if (places < 9) {
      fraction = fraction * 10 + static_cast<unsigned>(*p - '0');
      ++places;
    }
  if (p != end) return false;
  double value = static_cast<double>(whole);
  if (places > 0) value += static_cast<double>(fraction) / kTens[places];
  Value = negative ? -value : value;
  return true;
}

// The value ParseRealToken gives a content token: in one pass for the forms
// writers use, else ParseRealToken itself.
inline double ContentNumber(std::string_view Token) {
  double v;
  return PlainNumber(Token, v) ? v : ParseRealToken(Token);
}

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
  double PopNumber() { return ContentNumber(PopString()); }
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
