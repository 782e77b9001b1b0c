#include "fonts/glyph_list.h"

#include <algorithm>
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

}  // namespace

uint16_t GlyphNameToUnicode(std::string_view Name) {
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
