// TBookmarkTree: the plain-text bookmark listing of the current document.
#pragma once

#include <cstdint>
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

class TBookmarkTree {
 public:
  explicit TBookmarkTree(TEngine& Engine) : Engine_(Engine) {}
  void BuildListing(std::u16string& Text);

 private:
  void EmitLine(int32_t Handle, std::u16string& Text);
  // The count of parent links up to the root (at most 256), with the walks of earlier items reused.
  int32_t DepthOf(int32_t Handle);
  TEngine& Engine_;
  // Depths known exactly, by item number: those of walks that ended at the
  // root or at a repeat, not at the depth limit.
  std::unordered_map<int32_t, int32_t> Depths_;
};

}  // namespace pagelore
