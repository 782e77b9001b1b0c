/*
 * Makes a resource entry's font current, through the collection for a reference and through the
 * caller's map for a direct dictionary.
 */
#include "content/font_resource.h"

namespace pagelore {

bool SelectFontEntry(TPDFFontCollection& Fonts, TDirectFontRecords& Direct, TPDFObject* Entry) {
  if (TPDFIndRef* ref = As<TPDFIndRef>(Entry)) return Fonts.SelectFontByRef(ref);
  TPDFDictionary* dict = As<TPDFDictionary>(Entry);
  if (!dict) return false;
  auto it = Direct.find(dict);
  if (it != Direct.end()) {
    Fonts.CurrentFont = it->second;
    return true;
  }
  // An unchanged record count means the load failed, so nothing is remembered.
  size_t before = Fonts.Records.size();
  Fonts.LoadDirectFont(dict);
  if (Fonts.Records.size() == before) return false;
  Direct.emplace(dict, Fonts.CurrentFont);
  return true;
}

}  // namespace pagelore
