#include "graphics/page_box.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace pagelore {

namespace {

// A /Parent chain longer than this is a loop.
constexpr int kMaxBoxInheritance = 64;

// A page box, inherited from the page's ancestors.
bool PageBoxOf(TPDFDictionary* Page, std::string_view Key, TPageBox& Box) {
  TPDFDictionary* node = Page;
  for (int depth = 0; node && depth < kMaxBoxInheritance; ++depth) {
    if (TPDFArray* a = As<TPDFArray>(DictGet(node, Key, true))) {
      if (a->Count() != 4) return false;
      double v[4];
      for (int i = 0; i < 4; ++i) {
        TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(a->Items(i)));
        if (!n || !std::isfinite(n->Value)) return false;
        v[i] = n->Value;
      }
      Box = {std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
      return Box.Right > Box.Left && Box.Top > Box.Bottom;
    }
    node = As<TPDFDictionary>(DictGet(node, "Parent", true));
  }
  return false;
}

}  // namespace

bool VisiblePageBox(TPDFDictionary* Page, TPageBox& Box) {
  TPageBox media, crop;
  if (!PageBoxOf(Page, "MediaBox", media)) return false;
  Box = media;
  if (PageBoxOf(Page, "CropBox", crop)) {
    const TPageBox both{std::max(media.Left, crop.Left), std::max(media.Bottom, crop.Bottom),
                        std::min(media.Right, crop.Right), std::min(media.Top, crop.Top)};
    // A crop box beside the media box crops nothing sensible away.
    if (both.Right > both.Left && both.Top > both.Bottom) Box = both;
  }
  return true;
}

}  // namespace pagelore
