#include "fonts/glyph_list.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/resources.h"

namespace pagelore {

namespace {

// Layout of the inflated resource: 58 little-endian 24-bit 1-based positions,
// one per first byte from 'A' to 'z', then entries (length byte, name bytes,
// 16-bit little-endian value) in byte order of their names.
constexpr unsigned char kFirst = 'A';
constexpr unsigned char kLast = 'z';
constexpr size_t kIndexEntries = kLast - kFirst + 1;
constexpr size_t kIndexSize = kIndexEntries * 3;

struct TGlyphList {
  std::string Data;
  size_t Starts[kIndexEntries] = {};  // 0-based offsets of each first byte's bucket
  size_t Count = 0;
  // Every entry, name and value, in the list's order, and a table of open
  // addresses over them (a font asks for up to 256 names as it loads, and a
  // bucket holds hundreds): each name's first entry, as the bucket scan of a
  // list in byte order finds it.
  std::vector<std::pair<std::string_view, uint16_t>> Names;
  std::vector<int32_t> Slots;  // indices into Names, -1 where free
  bool Sorted = false;

  static size_t Hash(std::string_view Name) {
    uint32_t h = 2166136261u;
    for (char c : Name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return h;
  }

  int32_t Find(std::string_view Name) const {
    const size_t mask = Slots.size() - 1;
    for (size_t i = Hash(Name) & mask;; i = (i + 1) & mask) {
      const int32_t k = Slots[i];
      if (k < 0 || Names[static_cast<size_t>(k)].first == Name) return k;
    }
  }

  TGlyphList() {
    Data = platform::LoadResource(kGlyphListResource);
    if (!Validate()) {
      Data.clear();
      Count = 0;
    }
    Names.reserve(Count);
    for (size_t at = Data.empty() ? 0 : kIndexSize; at < Data.size();) {
      const size_t n = Byte(at);
      Names.emplace_back(std::string_view(Data).substr(at + 1, n), Byte(at + 1 + n) | Byte(at + 2 + n) << 8);
      at += 1 + n + 2;
    }
    Sorted = std::is_sorted(Names.begin(), Names.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    if (!Sorted) return;
    size_t slots = 16;
    while (slots < 2 * Names.size()) slots *= 2;
    Slots.assign(slots, -1);
    for (size_t k = 0; k < Names.size(); ++k) {
      const size_t mask = slots - 1;
      size_t i = Hash(Names[k].first) & mask;
      while (Slots[i] >= 0 && Names[static_cast<size_t>(Slots[i])].first != Names[k].first) i = (i + 1) & mask;
      if (Slots[i] < 0) Slots[i] = static_cast<int32_t>(k);  // a repeated name keeps its first entry
    }
  }

  unsigned char Byte(size_t At) const { return static_cast<unsigned char>(Data[At]); }

  // A damaged resource must not send lookups out of bounds: every index entry
  // and every entry's extent is checked once here, so lookups need not.
  bool Validate() {
    if (Data.size() < kIndexSize) return false;
    for (size_t i = 0; i < kIndexEntries; ++i) {
      const size_t pos = Byte(3 * i) | Byte(3 * i + 1) << 8 | size_t(Byte(3 * i + 2)) << 16;
      if (pos < kIndexSize + 1 || pos > Data.size() + 1) return false;
      Starts[i] = pos - 1;
    }
    for (size_t at = kIndexSize; at < Data.size(); ++Count) {
      const size_t n = Byte(at);
      if (n == 0 || at + 1 + n + 2 > Data.size()) return false;
      at += 1 + n + 2;
    }
    return true;
  }
};

const TGlyphList& List() {
  static const TGlyphList list;
  return list;
}

// The names of the Latin character set (every name of the standard fonts and
// their encodings) with the list's values for them, in byte order: most
// fonts name only these, and they are found without the whole list being
// inflated and indexed. A test holds each value to the list's own.
constexpr std::pair<std::string_view, uint16_t> kLatinNames[] = {
    {"A", 0x0041},
    {"AE", 0x00C6},
    {"Aacute", 0x00C1},
    {"Acircumflex", 0x00C2},
    {"Adieresis", 0x00C4},
    {"Agrave", 0x00C0},
    {"Aring", 0x00C5},
    {"Atilde", 0x00C3},
    {"B", 0x0042},
    {"C", 0x0043},
    {"Ccedilla", 0x00C7},
    {"D", 0x0044},
    {"E", 0x0045},
    {"Eacute", 0x00C9},
    {"Ecircumflex", 0x00CA},
    {"Edieresis", 0x00CB},
    {"Egrave", 0x00C8},
    {"Eth", 0x00D0},
    {"Euro", 0x20AC},
    {"F", 0x0046},
    {"G", 0x0047},
    {"H", 0x0048},
    {"I", 0x0049},
    {"Iacute", 0x00CD},
    {"Icircumflex", 0x00CE},
    {"Idieresis", 0x00CF},
    {"Igrave", 0x00CC},
    {"J", 0x004A},
    {"K", 0x004B},
    {"L", 0x004C},
    {"Lslash", 0x0141},
    {"M", 0x004D},
    {"N", 0x004E},
    {"Ntilde", 0x00D1},
    {"O", 0x004F},
    {"OE", 0x0152},
    {"Oacute", 0x00D3},
    {"Ocircumflex", 0x00D4},
    {"Odieresis", 0x00D6},
    {"Ograve", 0x00D2},
    {"Oslash", 0x00D8},
    {"Otilde", 0x00D5},
    {"P", 0x0050},
    {"Q", 0x0051},
    {"R", 0x0052},
    {"S", 0x0053},
    {"Scaron", 0x0160},
    {"T", 0x0054},
    {"Thorn", 0x00DE},
    {"U", 0x0055},
    {"Uacute", 0x00DA},
    {"Ucircumflex", 0x00DB},
    {"Udieresis", 0x00DC},
    {"Ugrave", 0x00D9},
    {"V", 0x0056},
    {"W", 0x0057},
    {"X", 0x0058},
    {"Y", 0x0059},
    {"Yacute", 0x00DD},
    {"Ydieresis", 0x0178},
    {"Z", 0x005A},
    {"Zcaron", 0x017D},
    {"a", 0x0061},
    {"aacute", 0x00E1},
    {"acircumflex", 0x00E2},
    {"acute", 0x00B4},
    {"adieresis", 0x00E4},
    {"ae", 0x00E6},
    {"agrave", 0x00E0},
    {"ampersand", 0x0026},
    {"aring", 0x00E5},
    {"asciicircum", 0x005E},
    {"asciitilde", 0x007E},
    {"asterisk", 0x002A},
    {"at", 0x0040},
    {"atilde", 0x00E3},
    {"b", 0x0062},
    {"backslash", 0x005C},
    {"bar", 0x007C},
    {"braceleft", 0x007B},
    {"braceright", 0x007D},
    {"bracketleft", 0x005B},
    {"bracketright", 0x005D},
    {"breve", 0x02D8},
    {"brokenbar", 0x00A6},
    {"bullet", 0x2022},
    {"c", 0x0063},
    {"caron", 0x02C7},
    {"ccedilla", 0x00E7},
    {"cedilla", 0x00B8},
    {"cent", 0x00A2},
    {"circumflex", 0x02C6},
    {"colon", 0x003A},
    {"comma", 0x002C},
    {"copyright", 0x00A9},
    {"currency", 0x00A4},
    {"d", 0x0064},
    {"dagger", 0x2020},
    {"daggerdbl", 0x2021},
    {"degree", 0x00B0},
    {"dieresis", 0x00A8},
    {"divide", 0x00F7},
    {"dollar", 0x0024},
    {"dotaccent", 0x02D9},
    {"dotlessi", 0x0131},
    {"e", 0x0065},
    {"eacute", 0x00E9},
    {"ecircumflex", 0x00EA},
    {"edieresis", 0x00EB},
    {"egrave", 0x00E8},
    {"eight", 0x0038},
    {"ellipsis", 0x2026},
    {"emdash", 0x2014},
    {"endash", 0x2013},
    {"equal", 0x003D},
    {"eth", 0x00F0},
    {"exclam", 0x0021},
    {"exclamdown", 0x00A1},
    {"f", 0x0066},
    {"fi", 0xFB01},
    {"five", 0x0035},
    {"fl", 0xFB02},
    {"florin", 0x0192},
    {"four", 0x0034},
    {"fraction", 0x2044},
    {"g", 0x0067},
    {"germandbls", 0x00DF},
    {"grave", 0x0060},
    {"greater", 0x003E},
    {"guillemotleft", 0x00AB},
    {"guillemotright", 0x00BB},
    {"guilsinglleft", 0x2039},
    {"guilsinglright", 0x203A},
    {"h", 0x0068},
    {"hungarumlaut", 0x02DD},
    {"hyphen", 0x002D},
    {"i", 0x0069},
    {"iacute", 0x00ED},
    {"icircumflex", 0x00EE},
    {"idieresis", 0x00EF},
    {"igrave", 0x00EC},
    {"j", 0x006A},
    {"k", 0x006B},
    {"l", 0x006C},
    {"less", 0x003C},
    {"logicalnot", 0x00AC},
    {"lslash", 0x0142},
    {"m", 0x006D},
    {"macron", 0x00AF},
    {"minus", 0x2212},
    {"mu", 0x00B5},
    {"multiply", 0x00D7},
    {"n", 0x006E},
    {"nine", 0x0039},
    {"ntilde", 0x00F1},
    {"numbersign", 0x0023},
    {"o", 0x006F},
    {"oacute", 0x00F3},
    {"ocircumflex", 0x00F4},
    {"odieresis", 0x00F6},
    {"oe", 0x0153},
    {"ogonek", 0x02DB},
    {"ograve", 0x00F2},
    {"one", 0x0031},
    {"onehalf", 0x00BD},
    {"onequarter", 0x00BC},
    {"onesuperior", 0x00B9},
    {"ordfeminine", 0x00AA},
    {"ordmasculine", 0x00BA},
    {"oslash", 0x00F8},
    {"otilde", 0x00F5},
    {"p", 0x0070},
    {"paragraph", 0x00B6},
    {"parenleft", 0x0028},
    {"parenright", 0x0029},
    {"percent", 0x0025},
    {"period", 0x002E},
    {"periodcentered", 0x00B7},
    {"perthousand", 0x2030},
    {"plus", 0x002B},
    {"plusminus", 0x00B1},
    {"q", 0x0071},
    {"question", 0x003F},
    {"questiondown", 0x00BF},
    {"quotedbl", 0x0022},
    {"quotedblbase", 0x201E},
    {"quotedblleft", 0x201C},
    {"quotedblright", 0x201D},
    {"quoteleft", 0x2018},
    {"quoteright", 0x2019},
    {"quotesinglbase", 0x201A},
    {"quotesingle", 0x0027},
    {"r", 0x0072},
    {"registered", 0x00AE},
    {"ring", 0x02DA},
    {"s", 0x0073},
    {"scaron", 0x0161},
    {"section", 0x00A7},
    {"semicolon", 0x003B},
    {"seven", 0x0037},
    {"six", 0x0036},
    {"slash", 0x002F},
    {"space", 0x0020},
    {"sterling", 0x00A3},
    {"t", 0x0074},
    {"thorn", 0x00FE},
    {"three", 0x0033},
    {"threequarters", 0x00BE},
    {"threesuperior", 0x00B3},
    {"tilde", 0x02DC},
    {"trademark", 0x2122},
    {"two", 0x0032},
    {"twosuperior", 0x00B2},
    {"u", 0x0075},
    {"uacute", 0x00FA},
    {"ucircumflex", 0x00FB},
    {"udieresis", 0x00FC},
    {"ugrave", 0x00F9},
    {"underscore", 0x005F},
    {"v", 0x0076},
    {"w", 0x0077},
    {"x", 0x0078},
    {"y", 0x0079},
    {"yacute", 0x00FD},
    {"ydieresis", 0x00FF},
    {"yen", 0x00A5},
    {"z", 0x007A},
    {"zcaron", 0x017E},
    {"zero", 0x0030},
};

constexpr uint32_t LatinHash(std::string_view Name) {
  uint32_t h = 2166136261u;
  for (char c : Name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

constexpr size_t kLatinSlots = 1024;
// Open addresses over kLatinNames: each slot the position of a name plus 1, 0 where free.
constexpr auto kLatinSlotTable = [] {
  std::array<uint16_t, kLatinSlots> slots{};
  for (size_t k = 0; k < std::size(kLatinNames); ++k) {
    size_t i = LatinHash(kLatinNames[k].first) % kLatinSlots;
    while (slots[i] != 0) i = (i + 1) % kLatinSlots;
    slots[i] = static_cast<uint16_t>(k + 1);
  }
  return slots;
}();

// The Latin value of Name, or -1 when it is no Latin name.
int32_t LatinNameUnicode(std::string_view Name) {
  for (size_t i = LatinHash(Name) % kLatinSlots;; i = (i + 1) % kLatinSlots) {
    const uint16_t k = kLatinSlotTable[i];
    if (k == 0) return -1;
    if (kLatinNames[k - 1].first == Name) return kLatinNames[k - 1].second;
  }
}

}  // namespace

std::span<const std::pair<std::string_view, uint16_t>> LatinGlyphNames() {
  return kLatinNames;
}

uint16_t GlyphNameToUnicode(std::string_view Name) {
  if (Name.empty()) return 0;
  if (const int32_t u = LatinNameUnicode(Name); u >= 0) return static_cast<uint16_t>(u);
  // The list's names are letters and digits (a test holds it to that): a name
  // with another byte, as the "CID:12" of a CID-keyed program's glyphs, is none
  // of them, and is no reason to read the list.
  for (char c : Name)
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return 0;
  return GlyphListUnicode(Name);
}

uint16_t GlyphListUnicode(std::string_view Name) {
  if (Name.empty()) return 0;
  const unsigned char first = static_cast<unsigned char>(Name[0]);
  if (first < kFirst || first > kLast) return 0;
  const TGlyphList& list = List();
  if (list.Sorted) {
    const int32_t k = list.Find(Name);
    return k < 0 ? 0 : list.Names[static_cast<size_t>(k)].second;
  }
  const std::string& data = list.Data;
  for (size_t at = list.Starts[first - kFirst]; at < data.size();) {
    const size_t n = list.Byte(at);
    if (at + 1 + n + 2 > data.size() || list.Byte(at + 1) != first) break;
    if (n == Name.size() && data.compare(at + 1, n, Name) == 0)
      return list.Byte(at + 1 + n) | list.Byte(at + 2 + n) << 8;
    at += 1 + n + 2;
  }
  return 0;
}

namespace {

int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Digits as one hexadecimal number; -1 when one is not a hex digit.
int64_t HexDigitsValue(std::string_view Digits) {
  int64_t v = 0;
  for (char c : Digits) {
    const int h = HexDigitValue(c);
    if (h < 0) return -1;
    v = v << 4 | h;
  }
  return v;
}

bool IsScalar(int64_t V) {
  return V >= 0 && V <= 0x10FFFF && (V < 0xD800 || V > 0xDFFF);
}

void AppendScalar(uint32_t V, std::u16string& Out) {
  if (V <= 0xFFFF) {
    Out += static_cast<char16_t>(V);
    return;
  }
  V -= 0x10000;
  Out += static_cast<char16_t>(0xD800 + (V >> 10));
  Out += static_cast<char16_t>(0xDC00 + (V & 0x3FF));
}

// One component of a glyph name; false when it names nothing.
bool AppendComponent(std::string_view C, std::u16string& Out) {
  if (uint16_t u = GlyphNameToUnicode(C)) {
    Out += static_cast<char16_t>(u);
    return true;
  }
  if (C.size() >= 7 && C.substr(0, 3) == "uni" && (C.size() - 3) % 4 == 0) {
    const size_t start = Out.size();
    for (size_t at = 3; at < C.size(); at += 4) {
      const int64_t v = HexDigitsValue(C.substr(at, 4));
      if (!IsScalar(v)) {
        Out.resize(start);
        return false;
      }
      AppendScalar(static_cast<uint32_t>(v), Out);
    }
    return true;
  }
  if (C.size() >= 5 && C.size() <= 7 && C[0] == 'u') {
    const int64_t v = HexDigitsValue(C.substr(1));
    if (!IsScalar(v)) return false;
    AppendScalar(static_cast<uint32_t>(v), Out);
    return true;
  }
  return false;
}

}  // namespace

bool AppendGlyphNameText(std::string_view Name, std::u16string& Out) {
  Name = Name.substr(0, Name.find('.'));
  bool any = false;
  while (!Name.empty()) {
    const size_t bar = Name.find('_');
    any |= AppendComponent(Name.substr(0, bar), Out);
    if (bar == std::string_view::npos) break;
    Name.remove_prefix(bar + 1);
  }
  return any;
}

size_t GlyphListCount() {
  return List().Count;
}

}  // namespace pagelore
