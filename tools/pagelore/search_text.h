// The text of the reading modes (0, 1, 7 and 8) as people search it: the
// compatibility ligatures written as their letters and no spaces at the ends
// of lines. --exact leaves the library's text as it is.
#pragma once

#include <string>

namespace pagelore::cli {

// Whether Mode reads as running text (and so gets the search form by default).
bool IsReadingMode(int Mode);

// Text in its search form, in place: U+FB00 to U+FB06 become the letters they
// join (ﬁ is "fi", ﬅ and ﬆ are "st"), and the spaces (U+0020) before each CR,
// LF and the end of the text are dropped, with the form feeds among them
// (the tool writes a form feed of a text as a space).
void MakeSearchText(std::u16string& Text);

}  // namespace pagelore::cli
