// JSON lines: one object per record of a page, one per bookmark.
#pragma once

#include <string>
#include <vector>

#include "exports/bookmark_tree.h"
#include "page_records.h"

namespace pagelore::cli {

// The records of page Page in Mode, each object followed by "\n".
std::string JsonOfRecords(const std::vector<TPageRecord>& Records, int Mode, int Page);
std::string JsonOfBookmark(const TBookmarkEntry& Entry);

}  // namespace pagelore::cli
