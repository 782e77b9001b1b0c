#include "fonts/tounicode_ranges.h"

#include <algorithm>
#include <array>

namespace pagelore {

namespace {

constexpr size_t kNone = std::string_view::npos;

// Hex token results besides values.
constexpr int32_t kNoToken = -1;
constexpr int32_t kArrayOpen = -2;
// "<>": the code maps to no text (a glyph whose text another code carries, as in ligatures).
constexpr int32_t kEmptyDestination = -3;

bool IsWhitespace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits as a 32-bit hexadecimal number (8 digits may read negative); -1 when invalid.
int32_t HexNumber(std::string_view Digits) {
  if (Digits.empty()) return -1;
  uint64_t v = 0;
  for (char c : Digits) {
    int h = HexDigit(c);
    if (h < 0) return -1;
    v = (v << 4) | uint64_t(h);
    if (v > UINT32_MAX) return -1;
  }
  return static_cast<int32_t>(static_cast<uint32_t>(v));
}

// A character number as UTF-16 units: one, or a surrogate pair beyond U+FFFF.
std::vector<int32_t> CharacterUnits(int32_t V) {
  if (V < 0 || V > 0x10FFFF) return {kNoToken};
  if (V <= 0xFFFF) return {V};
  V -= 0x10000;
  return {static_cast<int32_t>(0xD800 + (V >> 10)), static_cast<int32_t>(0xDC00 + (V & 0x3FF))};
}

bool IsSurrogatePair(const std::vector<int32_t>& D) {
  return D.size() == 2 && D[0] >= 0xD800 && D[0] <= 0xDBFF && D[1] >= 0xDC00 && D[1] <= 0xDFFF;
}

// A consuming reader over one section's text. The next "<", ">", "[" and "]"
// are remembered until the position passes them, so every search over the
// section is linear in total.
class TSectionReader {
 public:
  explicit TSectionReader(std::string_view Text) : S_(Text) {}

  // The next "<hex>" as a number; kNoToken (the rest of the text dropped when
  // no "<" is left or a ">" comes first), kArrayOpen for a "[" before the "<".
  int32_t Hex() {
    std::string_view digits;
    int32_t r = Token(digits);
    return r == kValue ? HexNumber(digits) : r;
  }

  // The destination of a cid section: a decimal character number (one unit,
  // or a surrogate pair beyond U+FFFF), or a destination written as above.
  // Anything else gives kNoToken and drops the rest of the text.
  std::vector<int32_t> NumberDestination(bool EndArray = false) {
    while (P_ < S_.size() && IsWhitespace(S_[P_])) ++P_;
    const char c = P_ < S_.size() ? S_[P_] : '\0';
    if (c == '<' || c == '[') return Destination(EndArray);
    if (EndArray && c == ']') {
      ++P_;
      return {kNoToken};
    }
    if (c < '0' || c > '9') return {Drop()};
    uint32_t v = 0;
    for (; P_ < S_.size() && S_[P_] >= '0' && S_[P_] <= '9'; ++P_)
      v = std::min<uint32_t>(v * 10 + uint32_t(S_[P_] - '0'), 0x7FFFFFFF);
    return CharacterUnits(static_cast<int32_t>(v));
  }

  // A destination: up to 4 digits are one value, 5 or 6 one character
  // beyond U+FFFF, more are split into groups of 4 (a partial group is
  // dropped). Blanks between the digits do not count. With EndArray, a "]"
  // before the next "<" ends the array and gives kNoToken without dropping
  // the text.
  std::vector<int32_t> Destination(bool EndArray = false) {
    std::string_view digits;
    int32_t r = Token(digits, EndArray);
    if (r != kValue) return {r};
    std::string packed;
    if (digits.find_first_of(" \t\r\n\f") != std::string_view::npos) {
      for (char c : digits)
        if (!IsWhitespace(c)) packed += c;
      digits = packed;
    }
    if (digits.empty()) return {kEmptyDestination};
    if (digits.size() <= 4) return {HexNumber(digits)};
    if (digits.size() <= 6) return CharacterUnits(HexNumber(digits));
    std::vector<int32_t> values;
    size_t groups = std::min(digits.size() / 4, kMaxDestinationUnits);
    values.reserve(groups);
    for (size_t g = 0; g < groups; ++g) values.push_back(HexNumber(digits.substr(4 * g, 4)));
    return values;
  }

 private:
  static constexpr int32_t kValue = 0;

  size_t Next(size_t& Cache, char C) {
    if (Cache == kUnsearched || (Cache != kNone && Cache < P_)) Cache = S_.find(C, P_);
    return Cache;
  }

  int32_t Token(std::string_view& Digits, bool EndArray = false) {
    size_t lt = Next(NextLt_, '<');
    if (lt == kNone) return Drop();
    size_t lb = Next(NextLb_, '[');
    if (lb != kNone && lb < lt) {
      P_ = lb + 1;
      return kArrayOpen;
    }
    if (EndArray) {
      size_t rb = Next(NextRb_, ']');
      if (rb != kNone && rb < lt) {
        P_ = rb + 1;
        return kNoToken;
      }
    }
    size_t gt = Next(NextGt_, '>');
    if (gt == kNone || gt < lt) return Drop();
    Digits = S_.substr(lt + 1, gt - lt - 1);
    P_ = gt + 1;
    return kValue;
  }

  int32_t Drop() {
    P_ = S_.size();
    return kNoToken;
  }

  std::string_view S_;
  size_t P_ = 0;
  static constexpr size_t kUnsearched = kNone - 1;
  size_t NextLt_ = kUnsearched, NextGt_ = kUnsearched, NextLb_ = kUnsearched, NextRb_ = kUnsearched;
};

// Keyword searches over the whole text, remembered the same way.
class TKeywordFinder {
 public:
  explicit TKeywordFinder(std::string_view Text) : S_(Text) {}
  size_t Find(std::string_view Keyword, size_t From) {
    for (TEntry& e : Entries_) {
      if (e.Keyword != Keyword) continue;
      if (e.At != kNone && (!e.Searched || e.At < From)) {
        e.At = S_.find(Keyword, From);
        e.Searched = true;
      }
      return e.At;
    }
    return S_.find(Keyword, From);
  }

 private:
  struct TEntry {
    std::string_view Keyword;
    size_t At = 0;
    bool Searched = false;
  };
  std::string_view S_;
  std::array<TEntry, 8> Entries_{{{"beginbfrange"},
                                  {"beginbfchar"},
                                  {"begincidrange"},
                                  {"begincidchar"},
                                  {"endbfrange"},
                                  {"endbfchar"},
                                  {"endcidrange"},
                                  {"endcidchar"}}};
};

void Add(TToUnicodeRanges& Out, uint32_t Low, uint32_t High, std::vector<int32_t> Destination) {
  if (Out.size() >= kMaxToUnicodeRanges) return;
  const bool pair = High > Low && IsSurrogatePair(Destination);
  Out.push_back({static_cast<uint16_t>(Low), static_cast<uint16_t>(High), std::move(Destination), pair});
}

// An empty destination stands for no text at all.
std::vector<int32_t> Units(std::vector<int32_t>&& dest) {
  if (dest.size() == 1 && dest.front() == kEmptyDestination) dest.clear();
  return std::move(dest);
}

// Destinations of bf sections are hexadecimal; those of cid sections are
// character numbers in decimal (hexadecimal ones are read too).
std::vector<int32_t> ReadDestination(TSectionReader& R, bool Cid, bool EndArray = false) {
  return Cid ? R.NumberDestination(EndArray) : R.Destination(EndArray);
}

void ReadRangeSection(std::string_view Text, bool Cid, TToUnicodeRanges& Out) {
  TSectionReader r(Text);
  for (;;) {
    int32_t low = r.Hex();
    int32_t high = r.Hex();
    if (low < 0 || high < 0) return;
    std::vector<int32_t> dest = ReadDestination(r, Cid);
    if (dest.front() == kArrayOpen) {
      for (int64_t c = low; c <= high; ++c) {
        std::vector<int32_t> d = ReadDestination(r, Cid, true);
        // The array's end, or nothing left to read: the remaining codes have no destination.
        if (d.front() < 0 && d.front() != kEmptyDestination) break;
        if (c <= 0xFFFF && d.front() < 0xFFFF) Add(Out, uint32_t(c), uint32_t(c), Units(std::move(d)));
      }
      continue;
    }
    // A range whose destination cannot be read maps nothing.
    if (dest.front() < 0 && dest.front() != kEmptyDestination) continue;
    if (low > 0xFFFF || high > 0xFFFF) continue;
    Add(Out, uint32_t(low), uint32_t(high), Units(std::move(dest)));
  }
}

void ReadCharSection(std::string_view Text, bool Cid, TToUnicodeRanges& Out) {
  TSectionReader r(Text);
  for (;;) {
    int32_t code = r.Hex();
    if (code < 0) return;
    std::vector<int32_t> dest = ReadDestination(r, Cid);
    if (dest.front() < 0 && dest.front() != kEmptyDestination) return;
    if (code <= 0xFFFF) Add(Out, uint32_t(code), uint32_t(code), Units(std::move(dest)));
  }
}

}  // namespace

TToUnicodeRanges ReadToUnicodeRanges(std::string_view Text) {
  TToUnicodeRanges out;
  TKeywordFinder finder(Text);
  size_t pos = 0;
  // Sections of the four kinds, in file order: some maps mix bf and cid forms.
  struct TSectionKind {
    std::string_view Begin, End;
    bool Range, Cid;
  };
  static constexpr TSectionKind kKinds[] = {{"beginbfrange", "endbfrange", true, false},
                                            {"beginbfchar", "endbfchar", false, false},
                                            {"begincidrange", "endcidrange", true, true},
                                            {"begincidchar", "endcidchar", false, true}};
  for (;;) {
    const TSectionKind* kind = nullptr;
    size_t at = kNone;
    for (const TSectionKind& k : kKinds) {
      size_t p = finder.Find(k.Begin, pos);
      if (p < at) {
        at = p;
        kind = &k;
      }
    }
    if (!kind) break;
    size_t start = at + kind->Begin.size();
    size_t stop = finder.Find(kind->End, start);
    size_t resume = stop == kNone ? kNone : stop + kind->End.size();
    if (stop == kNone) {
      // A char section may run to the end of the CMap; a range section without its end stops the reading.
      if (kind->Range) break;
      stop = Text.find("endcmap", start);
      if (stop == kNone) break;
      resume = stop + 7;
    }
    if (kind->Range)
      ReadRangeSection(Text.substr(start, stop - start), kind->Cid, out);
    else
      ReadCharSection(Text.substr(start, stop - start), kind->Cid, out);
    pos = resume;
  }
  return out;
}

void AppendRangeText(const TToUnicodeRange& Range, uint32_t Code, std::u16string& Out) {
  const uint32_t offset = Code - Range.Low;
  if (Range.Pair) {
    uint32_t v =
        0x10000 + ((uint32_t(Range.Destination[0]) - 0xD800) << 10) + (uint32_t(Range.Destination[1]) - 0xDC00);
    v += offset;
    if (v > 0x10FFFF) return;
    v -= 0x10000;
    Out += static_cast<char16_t>(0xD800 + (v >> 10));
    Out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    return;
  }
  for (int32_t u : Range.Destination) Out += static_cast<char16_t>((static_cast<uint32_t>(u) + offset) & 0xFFFF);
}

std::u16string RangeText(const TToUnicodeRange& Range, uint32_t Code) {
  std::u16string text;
  text.reserve(Range.Destination.size());
  AppendRangeText(Range, Code, text);
  return text;
}

void TToUnicodeIndex::Build(const TToUnicodeRanges& Ranges) {
  std::vector<TCodeRange> spans;
  spans.reserve(Ranges.size());
  for (auto it = Ranges.rbegin(); it != Ranges.rend(); ++it) spans.push_back({it->Low, it->High});
  Reversed_.Build(spans);
  Count_ = static_cast<int32_t>(Ranges.size());
}

TToUnicodeIndex IndexToUnicodeRanges(const TToUnicodeRanges& Ranges) {
  TToUnicodeIndex index;
  index.Build(Ranges);
  return index;
}

}  // namespace pagelore
