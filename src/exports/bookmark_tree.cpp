#include "exports/bookmark_tree.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/engine.h"

namespace pagelore {

const char16_t kBookmarkHeader[] = u"[Ovrix LeafBinder BookMark File]";

namespace {
// Deeper outlines than this are treated as looping parent chains (real ones
// are a few levels deep; every level indents each line by two spaces).
constexpr int32_t kMaxOutlineDepth = 256;
}  // namespace

int32_t TBookMarkItem::PageNumber() const {
  int32_t p = Engine_.OutlinePage(Handle);
  if (p != 0) return p;
  int32_t a = Engine_.OutlineAction(Handle);
  if (a <= 0) return 0;
  int32_t d = Engine_.ActionDestination(a);
  return d > 0 ? Engine_.DestinationPage(d) : 0;
}

std::u16string TBookMarkItem::CleanTitle() const {
  std::u16string t;
  Engine_.OutlineTitle(Handle, t);
  std::u16string out;
  out.reserve(t.size());
  for (char16_t c : t)
    if (c != u'\r') out += c;
  return out;
}

int32_t TBookmarkTree::DepthOf(int32_t Handle) {
  // Parent links up to the root, with what earlier walks found reused: a
  // loop or a chain of a hundred thousand items would otherwise cost the full
  // limit for every item. A walk that ends at the root or at a repeat gives the
  // exact count of every item on it; one that runs on for twice the limit
  // gives the limit to its first items, whose next steps are all distinct.
  // A walk stops at an item already counted: the items that counted it have
  // been counted too, so nothing beyond it can meet this walk's items within
  // the limit.
  const int32_t self = Engine_.OutlineItemNumber(Handle);
  if (auto known = Depths_.find(self); known != Depths_.end()) return known->second;
  std::vector<int32_t> chain{self};
  std::unordered_map<int32_t, int32_t> position{{self, 0}};
  int32_t count = 0;
  int32_t b = Engine_.OutlineParent(Handle);
  int32_t repeatAt = -1;  // position of the item met twice
  int32_t reused = -1;    // count of the counted item the walk stopped at
  while (b > 0 && count < 2 * kMaxOutlineDepth) {
    int32_t n = Engine_.OutlineItemNumber(b);
    auto [at, fresh] = position.try_emplace(n, static_cast<int32_t>(chain.size()));
    if (!fresh) {
      repeatAt = at->second;
      break;
    }
    ++count;
    if (auto known = Depths_.find(n); known != Depths_.end()) {
      reused = known->second;
      break;
    }
    chain.push_back(n);
    b = Engine_.OutlineParent(b);
  }
  const int32_t size = static_cast<int32_t>(chain.size());
  auto set = [&](int32_t i, int32_t v) { Depths_[chain[static_cast<size_t>(i)]] = std::min(kMaxOutlineDepth, v); };
  if (reused >= 0) {
    // The counted item stands at position count.
    for (int32_t i = 0; i < size; ++i) set(i, count - i + reused);
  } else if (repeatAt >= 0 || b <= 0) {
    // Items before the repeated one walk on into the loop; the loop's own items go once round it.
    const int32_t loopStart = repeatAt >= 0 ? repeatAt : size;
    for (int32_t i = 0; i < size; ++i) set(i, i < loopStart ? count - i : count - loopStart);
  } else {
    for (int32_t i = 0; i <= kMaxOutlineDepth; ++i) set(i, kMaxOutlineDepth);
  }
  return Depths_[self];
}

void TBookmarkTree::BuildListing(std::u16string& Text) {
  Text = kBookmarkHeader;
  Text += u"\r\n";
  VisitItems([&](const TBookmarkEntry& e) {
    char num[16];
    std::snprintf(num, sizeof num, "%.2d", e.Page);
    Text += u"Page:";
    for (const char* p = num; *p; ++p) Text += static_cast<char16_t>(*p);
    Text += u' ';
    Text.append(static_cast<size_t>(e.Depth) * 2, u' ');
    for (char16_t c : e.Title) {
      if (c == u'\n')
        Text += u"||";
      else
        Text += c;
    }
    Text += u"\r\n";
  });
}

void TBookmarkTree::VisitItems(const std::function<void(const TBookmarkEntry&)>& Visit) {
  int32_t first = Engine_.FirstOutline();
  if (first <= 0) return;
  // Pre-order: an item, its children (first child, then their siblings), then
  // the item's next sibling. Iterative, and every item is listed at most once,
  // so looping links end and long sibling chains cannot exhaust the stack.
  // Items are told apart by object number: one item reached through two links
  // has two handles.
  std::unordered_set<int32_t> visited;
  std::vector<int32_t> pendingNext;  // items whose next sibling is still to come
  int32_t current = first;
  while (current != 0) {
    if (!visited.insert(Engine_.OutlineItemNumber(current)).second) {
      current = 0;
    } else {
      TBookMarkItem item(Engine_, current);
      TBookmarkEntry entry;
      entry.Depth = DepthOf(current);
      entry.Title = item.CleanTitle();
      entry.Page = item.PageNumber();
      Visit(entry);
      int32_t child = Engine_.OutlineFirstChild(current);
      pendingNext.push_back(current);
      if (child != 0) {
        current = child;
        continue;
      }
      current = 0;
    }
    while (current == 0 && !pendingNext.empty()) {
      int32_t done = pendingNext.back();
      pendingNext.pop_back();
      current = Engine_.OutlineNext(done);
    }
  }
}

}  // namespace pagelore
