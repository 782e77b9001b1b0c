// JSON lines: one object per record of a page, one per bookmark, one per
// page's size and one for the document information.
#pragma once

#include <string>
#include <vector>

#include "exports/bookmark_tree.h"
#include "page_geometry.h"
#include "page_records.h"

namespace pagelore::cli {

// The records of page Page in Mode, each object followed by "\n".
std::string JsonOfRecords(const std::vector<TPageRecord>& Records, int Mode, int Page);
std::string JsonOfBookmark(const TBookmarkEntry& Entry);
// {"page":N,"width":W,"height":H,"rotate":R,"box":[x0,y0,x1,y1]} and "\n".
std::string JsonOfPage(int Page, const TPageGeometry& Geometry);

// A field of the document information object, in the order given.
struct TInfoField {
  std::string Name;
  enum class TKind { Text, Integer, Boolean } Kind = TKind::Text;
  std::string Text;
  long long Integer = 0;
  bool Boolean = false;
};
std::string JsonOfInfo(const std::vector<TInfoField>& Fields);

}  // namespace pagelore::cli
