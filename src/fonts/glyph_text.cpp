#include "fonts/glyph_text.h"

#include "fonts/glyph_list.h"

namespace pagelore {

namespace {

// Codes of one subtable read backwards: far more than any font maps.
constexpr size_t kMaxCmapCodes = size_t(1) << 21;

// Lower is better: a character that text should carry, then compatibility
// forms of CJK ideographs and radicals, then private use.
int Rank(uint32_t V) {
  if ((V >= 0xE000 && V <= 0xF8FF) || V >= 0xF0000) return 2;
  if ((V >= 0x2E80 && V <= 0x2FDF) || (V >= 0xF900 && V <= 0xFAFF) || (V >= 0x2F800 && V <= 0x2FA1F)) return 1;
  return 0;
}

void AppendCodePoint(uint32_t V, std::u16string& Out) {
  if (V <= 0xFFFF) {
    Out += static_cast<char16_t>(V);
    return;
  }
  V -= 0x10000;
  Out += static_cast<char16_t>(0xD800 + (V >> 10));
  Out += static_cast<char16_t>(0xDC00 + (V & 0x3FF));
}

bool IsScalar(uint32_t V) {
  return V != 0 && V <= 0x10FFFF && (V < 0xD800 || V > 0xDFFF);
}

}  // namespace

void TGlyphTexts::Set(uint32_t Glyph, uint32_t CodePoint) {
  if (Glyph >= kMaxGlyphs || !IsScalar(CodePoint) || Multi_.count(Glyph)) return;
  if (Glyph >= Single_.size()) Single_.resize(Glyph + 1, 0);
  uint32_t& slot = Single_[Glyph];
  if (slot == 0 || Rank(CodePoint) < Rank(slot)) slot = CodePoint;
}

void TGlyphTexts::AddName(uint32_t Glyph, std::string_view Name) {
  if (Glyph >= kMaxGlyphs || (Glyph < Single_.size() && Single_[Glyph] != 0) || Multi_.count(Glyph)) return;
  std::u16string text;
  if (!AppendGlyphNameText(Name, text)) return;
  const bool pair = text.size() == 2 && text[0] >= 0xD800 && text[0] <= 0xDBFF;
  if (text.size() == 1 || pair) {
    Set(Glyph, pair ? 0x10000 + ((uint32_t(text[0]) - 0xD800) << 10) + (uint32_t(text[1]) - 0xDC00) : text[0]);
  } else {
    Multi_.emplace(Glyph, std::move(text));
  }
}

void TGlyphTexts::AddCmap(std::string_view Cmap) {
  static constexpr uint16_t kUnicodeTables[][2] = {{3, 10}, {0, 6}, {0, 4}, {3, 1}, {0, 3}, {0, 2}, {0, 1}, {0, 0}};
  for (const auto& pe : kUnicodeTables) {
    const TCmapSubtable t = TCmapSubtable::Find(Cmap, pe[0], pe[1]);
    if (t.Empty()) continue;
    t.ForEach([&](uint32_t Code, uint32_t Glyph) { Set(Glyph, Code); }, kMaxCmapCodes);
  }
}

bool TGlyphTexts::Append(uint32_t Glyph, std::u16string& Out) const {
  if (Glyph < Single_.size() && Single_[Glyph] != 0) {
    AppendCodePoint(Single_[Glyph], Out);
    return true;
  }
  if (Multi_.empty()) return false;
  auto it = Multi_.find(Glyph);
  if (it == Multi_.end()) return false;
  Out += it->second;
  return true;
}

}  // namespace pagelore
