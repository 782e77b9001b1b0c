#include "page_records.h"

#include <cstdio>
#include <cstdlib>

namespace pagelore::cli {

namespace {

using View = std::u16string_view;

// Only a double quote is escaped, by a backslash in front of it. Every quote
// of the escaped text has its backslash right before it, so the pairs read
// back unambiguously (a backslash of the text before a quote of the text
// reads "\\\"").
std::u16string Unescape(View Text) {
  std::u16string out;
  out.reserve(Text.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'\\' && i + 1 < Text.size() && Text[i + 1] == u'"') ++i;
    out += Text[i];
  }
  return out;
}

std::string Ascii(View Text) {
  return std::string(Text.begin(), Text.end());
}

bool IsNumber(View Text) {
  if (Text.empty()) return false;
  for (char16_t c : Text)
    if (!((c >= u'0' && c <= u'9') || c == u'.' || c == u'-')) return false;
  return true;
}

bool IsHexDigit(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
}

bool IsColour(View Text) {
  if (Text.size() < 7 || Text[0] != u'#') return false;
  for (char16_t c : Text.substr(1))
    if (!IsHexDigit(c)) return false;
  return true;
}

// The field from Pos up to the next Delimiter (Pos then after it).
bool Field(View T, size_t& Pos, char16_t Delimiter, View& Out) {
  size_t end = T.find(Delimiter, Pos);
  if (end == View::npos) return false;
  Out = T.substr(Pos, end - Pos);
  Pos = end + 1;
  return true;
}

bool NumberField(View T, size_t& Pos, std::string& Out) {
  View f;
  if (!Field(T, Pos, u',', f) || !IsNumber(f)) return false;
  Out = Ascii(f);
  return true;
}

// x, y, colour and size of a mode 2 record and the quote after them.
bool Mode2Head(View T, size_t& Pos, TPageRecord& R) {
  R.Numbers.assign(2, {});
  View colour;
  if (!NumberField(T, Pos, R.Numbers[0]) || !NumberField(T, Pos, R.Numbers[1])) return false;
  if (!Field(T, Pos, u',', colour) || !IsColour(colour)) return false;
  if (!NumberField(T, Pos, R.Size)) return false;
  if (Pos >= T.size() || T[Pos] != u'"') return false;
  ++Pos;
  R.Colour = Ascii(colour);
  return true;
}

bool StartsMode2Record(View T, size_t Pos) {
  TPageRecord scratch;
  return Mode2Head(T, Pos, scratch);
}

// Mode 2: x,y,#BBGGRR,size,"font","text" CR LF. A text may hold CR LF and
// quotes of its own: its end is the first quote, CR LF after which the next
// record (or the end) follows.
bool ParseMode2(View T, size_t& Pos, TPageRecord& R) {
  if (!Mode2Head(T, Pos, R)) return false;
  size_t fontEnd = T.find(u"\",\"", Pos);
  if (fontEnd == View::npos) return false;
  R.Font = std::u16string(T.substr(Pos, fontEnd - Pos));
  Pos = fontEnd + 3;
  for (size_t end = T.find(u"\"\r\n", Pos); end != View::npos; end = T.find(u"\"\r\n", end + 1)) {
    if (end + 3 == T.size() || StartsMode2Record(T, end + 3)) {
      R.Text = Unescape(T.substr(Pos, end - Pos));
      R.Colour = RgbOfMode2Colour(R.Colour);
      Pos = end + 3;
      return true;
    }
  }
  return false;
}

// Modes 3 to 6: "font",colour,size,eight coordinates,"text" CR LF, then for
// modes 5 and 6 a line of widths. A block's text holds no CR (it is written
// as a space), so the first quote, CR LF ends it.
bool ParseBlockRecord(View T, size_t& Pos, bool Widths, TPageRecord& R) {
  if (Pos >= T.size() || T[Pos] != u'"') return false;
  size_t fontEnd = T.find(u"\",#", Pos + 1);
  if (fontEnd == View::npos) return false;
  R.Font = std::u16string(T.substr(Pos + 1, fontEnd - Pos - 1));
  Pos = fontEnd + 2;
  View colour;
  if (!Field(T, Pos, u',', colour) || !IsColour(colour)) return false;
  R.Colour = Ascii(colour);
  if (!NumberField(T, Pos, R.Size)) return false;
  R.Numbers.assign(8, {});
  for (std::string& n : R.Numbers)
    if (!NumberField(T, Pos, n)) return false;
  if (Pos >= T.size() || T[Pos] != u'"') return false;
  ++Pos;
  size_t end = T.find(u"\"\r\n", Pos);
  if (end == View::npos) return false;
  R.Text = Unescape(T.substr(Pos, end - Pos));
  Pos = end + 3;
  if (!Widths) return true;
  size_t lineEnd = T.find(u"\r\n", Pos);
  if (lineEnd == View::npos) return false;
  View line = T.substr(Pos, lineEnd - Pos);
  Pos = lineEnd + 2;
  while (!line.empty()) {
    size_t comma = line.find(u',');
    View w = line.substr(0, comma);
    if (!IsNumber(w)) return false;
    R.Widths.push_back(Ascii(w));
    if (comma == View::npos) break;
    line.remove_prefix(comma + 1);
    if (line.empty()) return false;  // a trailing comma
  }
  return true;
}

}  // namespace

std::string RgbOfMode2Colour(std::string_view Colour) {
  // The value is blue x 65536 + green x 256 + red; more than six digits come
  // only from components outside 0 to 1, and only its low 24 bits are taken.
  unsigned long v = std::strtoul(std::string(Colour.substr(1)).c_str(), nullptr, 16);
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", static_cast<unsigned>(v & 0xFF),
                static_cast<unsigned>((v >> 8) & 0xFF), static_cast<unsigned>((v >> 16) & 0xFF));
  return buf;
}

bool ParsePageRecords(std::u16string_view T, int Mode, std::vector<TPageRecord>& Records) {
  Records.clear();
  size_t pos = 0;
  while (pos < T.size()) {
    TPageRecord r;
    if (Mode == 8) {
      size_t end = T.find(u"\r\n", pos);
      if (end == View::npos) end = T.size();
      r.Text = std::u16string(T.substr(pos, end - pos));
      pos = end + 2;
    } else if (Mode == 2) {
      if (!ParseMode2(T, pos, r)) return false;
    } else if (Mode >= 3 && Mode <= 6) {
      if (!ParseBlockRecord(T, pos, Mode >= 5, r)) return false;
    } else {
      return false;
    }
    Records.push_back(std::move(r));
  }
  return true;
}

}  // namespace pagelore::cli
