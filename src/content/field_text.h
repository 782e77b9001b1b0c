// What an annotation shows when it has no appearance stream to draw: a text
// or choice field's value, a free text note's contents. Both extractors
// place it themselves (modes 3 to 8 at the annotation's rectangle, modes 0
// and 2 on lines of their own), as other readers make an appearance for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "structure/pdf_object.h"

namespace pagelore {

// Whether the document's form asks readers to make the appearances of its
// fields (/AcroForm /NeedAppearances true): their values are shown instead.
bool FormNeedsAppearances(TPDFDictionary* Catalog);

struct TFieldText {
  std::vector<std::u16string> Lines;
  double Left = 0, Bottom = 0, Right = 0, Top = 0;  // the annotation's rectangle
  double FontSize = 12;
  // The /DA font's name in the form's resources (without "/"), or empty.
  std::string FontResource;
  // The /DA fill colour as RGB, red in the high byte.
  uint32_t Colour = 0;
};

// The text Annotation shows in place of an appearance stream: a text or
// choice field (/FT, also inherited) without /AP or with NeedAppearances,
// a FreeText annotation without /AP. False when it draws its appearance or
// nothing (hidden, no view, a password field, an empty value).
bool TextWithoutAppearance(TPDFDictionary* Annotation, bool NeedAppearances, TFieldText& Out);

// The text advance of a character in thousandths of the size: Helvetica's
// for Latin-1, an em for wide (CJK) characters, else half an em.
double FieldCharAdvance(char16_t C);

}  // namespace pagelore
