// pagelore bookmarks: the bookmark listing, or one JSON object per bookmark.
#include "commands.h"
#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "json_output.h"
#include "output.h"

namespace pagelore::cli {

int RunBookmarks(TEngine& engine, const TOptions& o) {
  TBookmarkTree tree(engine);
  std::string text;
  if (o.Json) {
    tree.VisitItems([&](const TBookmarkEntry& e) { text += WithEol(JsonOfBookmark(e), o.Eol); });
  } else {
    std::u16string listing;
    tree.BuildListing(listing);
    text = Utf8WithEol(listing, o.Eol);
  }
  TOutput out;
  out.Open("-");
  out.Write(text);
  return out.Finish() ? kExitOk : kExitOpen;
}

}  // namespace pagelore::cli
