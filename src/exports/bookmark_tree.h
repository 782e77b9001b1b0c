// TBookmarkTree: the plain-text bookmark listing of the current document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace pagelore {

class TEngine;

// The first line of every listing.
extern const char16_t kBookmarkHeader[];

class TBookMarkItem {
 public:
  TBookMarkItem(TEngine& Engine, int32_t Handle) : Engine_(Engine), Handle(Handle) {}
  int32_t PageNumber() const;
  std::u16string CleanTitle() const;

 private:
  TEngine& Engine_;

 public:
  int32_t Handle;
};

// One outline item as the listing shows it: its depth (0 at the top), its
// page number (0 when none) and its title without carriage returns.
struct TBookmarkEntry {
  int32_t Depth = 0;
  int32_t Page = 0;
  std::u16string Title;
};

class TBookmarkTree {
 public:
  explicit TBookmarkTree(TEngine& Engine) : Engine_(Engine) {}
  void BuildListing(std::u16string& Text);
  // The items of the listing in its order, without the text around them.
  void VisitItems(const std::function<void(const TBookmarkEntry&)>& Visit);

 private:
  // The count of parent links up to the root (at most 256), with the walks of earlier items reused.
  int32_t DepthOf(int32_t Handle);
  TEngine& Engine_;
  // Depths known exactly, by item number: those of walks that ended at the
  // root or at a repeat, not at the depth limit.
  std::unordered_map<int32_t, int32_t> Depths_;
};

}  // namespace pagelore
