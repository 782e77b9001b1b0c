#include "fonts/program_text.h"

#include <algorithm>
#include <cstdlib>

#include "fonts/sfnt.h"

namespace pagelore {

namespace {

// The cmap of an sfnt program, or of the OpenType file around a CFF one.
std::string_view CmapOf(std::string_view Data) {
  return TSfntFile(Data).Table("cmap");
}

// The glyph a code selects through the byte-code subtables: (3,0) at the code
// and in the ranges above it where symbolic fonts keep their codes, (1,0) at
// the code; with Unicode set, (3,1) at the code last.
uint32_t CodeGlyph(std::string_view Cmap, uint32_t Code, bool Unicode) {
  const TCmapSubtable symbol = TCmapSubtable::Find(Cmap, 3, 0);
  if (!symbol.Empty())
    for (uint32_t base : {0u, 0xF000u, 0xF100u, 0xF200u})
      if (uint32_t g = symbol.Glyph(base + Code)) return g;
  const TCmapSubtable mac = TCmapSubtable::Find(Cmap, 1, 0);
  if (uint32_t g = mac.Empty() ? 0 : mac.Glyph(Code)) return g;
  if (Unicode) {
    const TCmapSubtable uni = TCmapSubtable::Find(Cmap, 3, 1);
    if (uint32_t g = uni.Empty() ? 0 : uni.Glyph(Code)) return g;
  }
  return 0;
}

}  // namespace

void FillCodesFromProgram(std::array<std::u16string, 256>& Unicode, const TGlyphNames& GlyphNames,
                          const TFontProgram* Program, std::string_view Data, bool Symbolic) {
  if (!Program || Data.empty()) return;
  const bool trueType = Program->Kind() == TFontProgramKind::TrueType;
  const bool cff = Program->Kind() == TFontProgramKind::CFF;
  if (!trueType && !cff) return;
  auto unknown = [&](uint32_t c) { return Unicode[c].size() == 1 && Unicode[c][0] == 0; };
  bool any = false;
  for (uint32_t c = 0; c < 256 && !any; ++c) any = unknown(c);
  if (!any) return;
  const TSfntFile file(Data);
  const std::string_view cmap = file.Table("cmap");
  // A bare CFF program has no cmap: its glyph names said all they could.
  if (cmap.empty()) return;
  // The glyph of each unknown code: by its name in an OpenType CFF program's
  // charset, else through the byte-code subtables.
  const TPDFType1Decoder* cffProgram = cff ? static_cast<const TPDFType1Decoder*>(Program) : nullptr;
  std::array<uint32_t, 256> glyphs{};
  bool reached = false;
  for (uint32_t c = 0; c < 256; ++c) {
    if (!unknown(c)) continue;
    if (cffProgram) {
      const std::string& name = GlyphNames[c];
      const std::vector<std::string>& byIndex = cffProgram->GlyphNamesByIndex;
      if (!name.empty() && name != ".notdef")
        for (size_t g = 1; g < byIndex.size() && glyphs[c] == 0; ++g)
          if (byIndex[g] == name) glyphs[c] = static_cast<uint32_t>(g);
    }
    if (glyphs[c] == 0) glyphs[c] = CodeGlyph(cmap, c, !Symbolic);
    reached |= glyphs[c] != 0;
  }
  if (!reached) return;
  // The glyphs' texts: the Unicode subtables read backwards, then the names
  // of the 'post' table.
  TGlyphTexts texts;
  texts.AddCmap(cmap);
  if (trueType) {
    const TPostNames post(file.Table("post"));
    if (post.Names())
      for (uint32_t c = 0; c < 256; ++c)
        if (glyphs[c] != 0) texts.AddName(glyphs[c], post.Name(glyphs[c]));
  }
  for (uint32_t c = 0; c < 256; ++c) {
    if (glyphs[c] == 0) continue;
    std::u16string text;
    if (texts.Append(glyphs[c], text)) Unicode[c] = std::move(text);
  }
}

TCIDProgramText ReadCIDProgramText(const TFontProgram* Program, std::string_view Data) {
  TCIDProgramText out;
  if (!Program) return out;
  if (Program->Kind() == TFontProgramKind::TrueType) {
    const TSfntFile file(Data);
    out.Texts.AddCmap(file.Table("cmap"));
    const TPostNames post(file.Table("post"));
    const size_t named = std::min<size_t>(post.Count(), TGlyphTexts::kMaxGlyphs);
    for (size_t g = 1; g < named; ++g) out.Texts.AddName(static_cast<uint32_t>(g), post.Name(static_cast<uint32_t>(g)));
    return out;
  }
  if (Program->Kind() != TFontProgramKind::CFF) return out;
  const TPDFType1Decoder& cff = static_cast<const TPDFType1Decoder&>(*Program);
  out.Texts.AddCmap(CmapOf(Data));
  const std::vector<std::string>& names = cff.GlyphNamesByIndex;
  const size_t glyphs = std::min<size_t>(names.size(), TGlyphTexts::kMaxGlyphs);
  if (cff.IsCIDKeyed) {
    for (size_t g = 1; g < glyphs; ++g) {
      const std::string& n = names[g];
      if (n.size() <= 4) continue;
      const unsigned long cid = std::strtoul(n.c_str() + 4, nullptr, 10);
      if (cid >= TGlyphTexts::kMaxGlyphs) continue;
      if (cid >= out.CIDGlyphs.size()) out.CIDGlyphs.resize(cid + 1, 0);
      out.CIDGlyphs[cid] = static_cast<uint16_t>(g);
    }
  } else {
    for (size_t g = 1; g < glyphs; ++g) out.Texts.AddName(static_cast<uint32_t>(g), names[g]);
  }
  return out;
}

}  // namespace pagelore
