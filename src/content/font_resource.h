// Selecting the font that a /Font resource entry names, for both extractors:
// an indirect reference through the collection's records by object, a font
// dictionary given directly in /Font read once per dictionary.
#pragma once

#include <unordered_map>

#include "fonts/font_collection.h"

namespace pagelore {

// Records of fonts given as direct dictionaries, by dictionary: a record
// depends on nothing but its objects, so it is read once.
using TDirectFontRecords = std::unordered_map<const TPDFDictionary*, TPDFFontCollectionData*>;

// Makes the font Entry names current. False when it names none (neither a
// reference nor a dictionary, or no record could be made): the current font
// stays then.
bool SelectFontEntry(TPDFFontCollection& Fonts, TDirectFontRecords& Direct, TPDFObject* Entry);

}  // namespace pagelore
