// Replacement text of a marked span (/ActualText), which stands for the
// glyphs shown inside it in every mode: a ligature's glyph reads "fi".
#pragma once

#include <string>
#include <string_view>

#include "structure/pdf_object.h"

namespace pagelore {

// The /ActualText of a property list given in place, from its text ("<< ... >>").
bool InlineActualText(std::string_view Dict, std::u16string& Text);

// The /ActualText of a property list of the resources' /Properties (resolved).
bool NamedActualText(TPDFObject* Properties, std::u16string& Text);

}  // namespace pagelore
