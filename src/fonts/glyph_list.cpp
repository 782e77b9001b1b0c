#include "fonts/glyph_list.h"

#include <algorithm>
#include <cstddef>
#include <string>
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
  // Where the entries are in strict byte order of their names and every
  // bucket starts at an entry, a name is found by halving its bucket.
  std::vector<uint32_t> Offsets;
  size_t BucketIndex[kIndexEntries] = {};
  bool Indexed = false;

  TGlyphList() {
    Data = platform::LoadResource(kGlyphListResource);
    if (!Validate()) {
      Data.clear();
      Count = 0;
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
      Offsets.push_back(static_cast<uint32_t>(at));
      at += 1 + n + 2;
    }
    Indexed = Index();
    return true;
  }

  std::string_view Name(size_t Entry) const {
    return std::string_view(Data).substr(Offsets[Entry] + 1, Byte(Offsets[Entry]));
  }

  bool Index() {
    for (size_t e = 1; e < Offsets.size(); ++e)
      if (!(Name(e - 1) < Name(e))) return false;
    for (size_t i = 0; i < kIndexEntries; ++i) {
      const auto it = std::lower_bound(Offsets.begin(), Offsets.end(), Starts[i]);
      if (it == Offsets.end() ? Starts[i] != Data.size() : *it != Starts[i]) return false;
      BucketIndex[i] = static_cast<size_t>(it - Offsets.begin());
    }
    return true;
  }

  // The entry the scan of Name's bucket finds: the entries from the bucket's
  // start up to Name all share its first byte, as the scan requires.
  uint16_t Find(std::string_view Name, unsigned char First) const {
    const size_t lo = BucketIndex[First - kFirst];
    if (lo == Offsets.size() || Byte(Offsets[lo] + 1) != First) return 0;
    const auto it = std::lower_bound(
        Offsets.begin() + static_cast<std::ptrdiff_t>(lo), Offsets.end(), Name,
        [&](uint32_t at, std::string_view n) { return std::string_view(Data).substr(at + 1, Byte(at)) < n; });
    if (it == Offsets.end()) return 0;
    const size_t at = *it, n = Byte(at);
    if (std::string_view(Data).substr(at + 1, n) != Name) return 0;
    return static_cast<uint16_t>(Byte(at + 1 + n) | Byte(at + 2 + n) << 8);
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
  if (list.Indexed) return list.Find(Name, first);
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
