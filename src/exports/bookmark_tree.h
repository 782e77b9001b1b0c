// TZvBookMarkTree: the plain-text bookmark listing of the current document.
#pragma once

#include <cstdint>
#include <string>

namespace pagelore {

class TLumadoc;

// The first line of every listing.
extern const char16_t kBookmarkHeader[];

class TBookMarkItem {
 public:
  TBookMarkItem(TLumadoc& Engine, int32_t Handle) : Engine_(Engine), Handle(Handle) {}
  int32_t PageNumber() const;
  std::u16string CleanTitle() const;
  int32_t Depth() const;

 private:
  TLumadoc& Engine_;

 public:
  int32_t Handle;
};

class TZvBookMarkTree {
 public:
  explicit TZvBookMarkTree(TLumadoc& Engine) : Engine_(Engine) {}
  void BuildListing(std::u16string& Text);

 private:
  void EmitLine(int32_t Handle, std::u16string& Text);
  TLumadoc& Engine_;
};

}  // namespace pagelore
