// TPDFFontCollection: the fonts of one page-text request. Each font that the
// content selects is read once into a TPDFFontCollectionData record holding
// what the extractors need: the Unicode text and width of every single-byte
// code, and for composite fonts the encoding CMap, the ToUnicode ranges and
// the CID widths.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "fonts/cmap.h"
#include "fonts/cmap_list.h"
#include "fonts/font_program.h"
#include "fonts/predefined_cmaps.h"
#include "fonts/program_text.h"
#include "fonts/range_index.h"
#include "fonts/tounicode_ranges.h"
#include "fonts/vertical_metrics.h"
#include "structure/pdf_object.h"

namespace pagelore {

// Widths of a CID font by CID: the default, then the first entry given for a CID.
struct TCIDWidths {
  int32_t Default = 1000;
  std::unordered_map<uint32_t, int32_t> Entries;
  void Add(uint32_t CID, int32_t Width) { Entries.try_emplace(CID, Width); }
  int32_t WidthOf(uint32_t CID) const {
    auto it = Entries.find(CID);
    return it == Entries.end() ? Default : it->second;
  }
};

// A Type 3 font's glyph set: its matrix and its glyph procedures by name.
class TType3GlyphSet final : public TFontProgram {
 public:
  TType3GlyphSet() : TFontProgram(TFontProgramKind::Type3) {}
  double FontMatrix[6] = {1, 0, 0, 1, 0, 0};
  // Glyph name -> the procedure's stream, decoded on demand.
  std::unordered_map<std::string, TPDFStream*> CharProcs;
};

// An embedded TrueType program: the text path needs nothing from its tables.
class TPDFTrueTypeProgram final : public TFontProgram {
 public:
  TPDFTrueTypeProgram() : TFontProgram(TFontProgramKind::TrueType) {}
};

// A font record keeps at most this much of its /BaseFont.
constexpr size_t kMaxFontNameBytes = 256;

// The glyph names of StandardEncoding, the start of a Type 1 program's encoding.
const TGlyphNames& StandardEncodingNames();

struct TPDFFontCollectionData {
  int32_t ObjNum = 0;
  std::array<double, 256> Widths{};
  // Every width is a whole number below 2^30: sums of a few million of them
  // are exact in any order. Set when the widths are read.
  bool WholeWidths = false;
  int32_t VerticalMetrics[2] = {880, -1000};
  std::string FontName = "Arial";
  std::unique_ptr<TFontProgram> FontProgram;
  TGlyphNames GlyphNames;
  bool IsCIDFont = false;
  std::unique_ptr<TCIDWidths> CIDWidths;
  double Ascent = 0;
  double Descent = 0;
  int32_t FontBBox[4] = {0, 0, 0, 0};  // left, top, right, bottom
  // U+0000 alone means that no Unicode is known for the code.
  std::array<std::u16string, 256> Unicode;
  // The decoded text of each code when it is one unit (the code itself where
  // Unicode is U+0000), or kMultiUnit when CodeText must be read.
  static constexpr char16_t kMultiUnit = 0xFFFF;
  std::array<char16_t, 256> SingleUnit{};
  // The decoded text of a code of a simple font (Code < 256): its Unicode,
  // or the code itself where that is U+0000. One table for the font, so that
  // reading a shown code makes no string.
  std::u16string_view CodeText(uint32_t Code) const {
    const TCodeSpan s = CodeSpans[Code];
    return {CodeUnits.data() + s.At, s.Length};
  }
  // The most units any code's text has.
  uint32_t MaxCodeUnits = 0;
  // Fills SingleUnit and the code texts from Unicode; run whenever Unicode changes.
  void IndexUnicode();
  TToUnicodeRanges ToUnicodeRanges;
  TToUnicodeIndex ToUnicodeIndex;  // the last range that holds a code, for CID fonts
  int32_t LastChar = 0;
  // CID -> GID read from a /CIDToGIDMap stream (owned), or a process-wide CID-to-Unicode table.
  std::vector<TCodePair> OwnedCIDToGIDMap;
  const TCodePairList* CIDToGIDMap = nullptr;
  bool OwnsCIDToGIDMap = false;
  int32_t EncodingCMapIndex = -1;
  std::unique_ptr<TCMap> ToUnicodeCMap;
  std::string EncodingCMapName;
  std::string CIDSystemInfo;
  // Composite fonts: how codes that no ToUnicode range covers become text, and
  // the CMaps that turn a code into its CID (the owning collection's list).
  TCIDTextRule CIDText;
  const TPDFCMapList* CMapList = nullptr;
  // Composite fonts that write top to bottom, and their /W2 metrics by CID (nil without /W2).
  bool VerticalWriting = false;
  std::unique_ptr<TCIDVerticalMetrics> CIDVerticalMetrics;
  bool HasFontFile = false;
  std::string Subtype;
  // Composite fonts whose CIDs only name glyphs: what the program's glyphs read as.
  TCIDProgramText ProgramText;

 private:
  struct TCodeSpan {
    uint32_t At = 0, Length = 0;
  };
  std::array<TCodeSpan, 256> CodeSpans{};
  std::u16string CodeUnits;
};

class TPDFFontCollection {
 public:
  TPDFFontCollection() = default;
  TPDFFontCollection(const TPDFFontCollection&) = delete;
  TPDFFontCollection& operator=(const TPDFFontCollection&) = delete;

  // Makes the font Ref names current, loading it on first use; false without a reference.
  bool SelectFontByRef(TPDFIndRef* Ref);
  // Loads a font given as a direct dictionary (again at every call) and makes it current.
  void LoadDirectFont(TPDFDictionary* Dict);
  // Makes an already loaded record current; nothing happens for an unknown number.
  void SelectFontByNumber(int32_t ObjNum);

  // Codes of a shown string for a current CID font.
  void SplitCodes(std::string_view Bytes, std::vector<uint32_t>& Codes) const;
  // Text of one code for the current font.
  std::u16string CodeToUnicode(uint32_t Code) const;
  void AppendCodeUnicode(uint32_t Code, std::u16string& Out) const;
  int32_t CMapLookup(int32_t Index, uint32_t Code) const { return CMaps.CMapLookup(Index, Code); }
  TPDFObject* ResolveObject(TPDFObject* Obj) const { return ResolveOnce(Obj); }

  std::vector<std::unique_ptr<TPDFFontCollectionData>> Records;
  TPDFFontCollectionData* CurrentFont = nullptr;
  // No font is loaded once Records holds this many: a hostile page can name
  // any number of fonts, and each record takes some kilobytes.
  size_t LoadLimit = SIZE_MAX;
  // Bytes that font streams (programs, CMaps, ToUnicode, CIDToGIDMap) may still
  // decode to; a stream decodes to nothing once it is spent. Fonts of a hostile
  // page can all name one decompression bomb.
  size_t DecodeBudget = SIZE_MAX;
  // Bytes decoded so far by this collection.
  size_t DecodedBytes = 0;
  bool LoadFontPrograms = false;
  bool KeepDifferences = false;
  TPDFCMapList CMaps;

 private:
  void LoadFont(TPDFObject* FontObj, TPDFDictionary* ParentType0, int Depth);
  std::string DecodeFontData(const TPDFStream* Stream);
  std::unique_ptr<TPDFType1Decoder> ReadCFFProgram(const TPDFStream* Stream, std::string& Data);
  void UpdateIndex();

  // Object number -> position of the first record loaded with that number.
  std::unordered_map<int32_t, int32_t> ObjNumIndex_;
  size_t Indexed_ = 0;
};

// The text of Code through Record (simple or CID), appended to Out.
void AppendRecordUnicode(const TPDFFontCollectionData& Record, uint32_t Code, std::u16string& Out);

}  // namespace pagelore
