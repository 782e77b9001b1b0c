#include "search_text.h"

#include <cstddef>

namespace pagelore::cli {

namespace {

// The letters of U+FB00 + i. U+FB05 is a long s and t: searches want an s.
constexpr const char16_t* kLigatureLetters[] = {u"ff", u"fi", u"fl", u"ffi", u"ffl", u"st", u"st"};

bool IsLigature(char16_t C) {
  return C >= 0xFB00 && C <= 0xFB06;
}

bool IsLineEnd(char16_t C) {
  return C == u'\r' || C == u'\n';
}

}  // namespace

bool IsReadingMode(int Mode) {
  return Mode == 0 || Mode == 1 || Mode == 7 || Mode == 8;
}

void MakeSearchText(std::u16string& Text) {
  size_t extra = 0;
  for (char16_t c : Text)
    if (IsLigature(c)) extra += kLigatureLetters[c - 0xFB00][2] ? 2 : 1;
  // Written back to front into the grown string, so that nothing is written
  // before it is read; dropped spaces leave a gap at the front.
  const size_t n = Text.size();
  Text.resize(n + extra);
  char16_t* t = Text.data();
  size_t out = n + extra;
  bool atLineEnd = true;  // the end of the text counts as a line end
  for (size_t i = n; i-- > 0;) {
    const char16_t c = t[i];
    if (c == u' ' && atLineEnd) continue;
    atLineEnd = IsLineEnd(c);
    if (IsLigature(c)) {
      const char16_t* letters = kLigatureLetters[c - 0xFB00];
      size_t k = letters[2] ? 3 : 2;
      while (k-- > 0) t[--out] = letters[k];
    } else {
      t[--out] = c;
    }
  }
  Text.erase(0, out);
}

}  // namespace pagelore::cli
