#include "text/page_text.h"

#include "fonts/font_collection.h"
#include "pages/page_tree.h"
#include "text/direct_extractor.h"

namespace pagelore {

void ExtractPageText(TPDFPageTree& Tree, int Mode, std::u16string& Text) {
  Text.clear();
  if (Mode < 0 || Mode > 2) return;
  // A tree without a page has no resources to read fonts from.
  if (!Tree.CurrentPage) return;
  std::string content;
  for (TPDFStream* s : Tree.ContentStreams) {
    content += ' ';
    if (s) content += s->DecodeStream();
  }
  if (Mode == 1) Mode = 0;
  TPDFFontCollection fonts;
  fonts.LoadFontPrograms = true;
  TPDFExtractor extractor(Tree.GetResources(), fonts);
  Text = extractor.ExtractText(content, Mode);
}

}  // namespace pagelore
