#include "fonts/font_collection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "fonts/cff_reader.h"
#include "fonts/cmap_parser.h"
#include "fonts/encodings.h"
#include "fonts/glyph_list.h"
#include "fonts/program_text.h"
#include "fonts/sfnt.h"
#include "fonts/standard_fonts.h"
#include "fonts/type1_reader.h"
#include "structure/numbers.h"
#include "structure/stream_decode.h"

namespace pagelore {

namespace {

// A Type0 font's descendant is one level down; deeper nesting is a hostile loop.
constexpr int kMaxFontDepth = 4;

// The glyph names of the standard fonts' substitutes, by index 1 to 14.
constexpr std::string_view kSubstituteNames[15] = {"",
                                                   "CourierNew",
                                                   "CourierNew,Bold",
                                                   "CourierNew,BoldItalic",
                                                   "CourierNew,Italic",
                                                   "Arial",
                                                   "Arial,Bold",
                                                   "Arial,BoldItalic",
                                                   "Arial,Italic",
                                                   "TimesNewRoman",
                                                   "TimesNewRoman,Bold",
                                                   "TimesNewRoman,Italic",
                                                   "TimesNewRoman,BoldItalic",
                                                   "Symbol",
                                                   "TVXDingbats"};

// Entries fetched without resolution, then one reference resolved.
TPDFObject* Entry(const TPDFDictionary* d, std::string_view key) {
  // A null dictionary is not dereferenced, so callers can pass an absent descriptor straight in.
  return ResolveOnce(d ? d->Get(key) : nullptr);
}

template <class T>
T* EntryAs(const TPDFDictionary* d, std::string_view key) {
  return As<T>(Entry(d, key));
}

// Leaves v untouched when the entry is missing or not a number, so a value set beforehand acts as
// the default: 1000 for DW, 0 for Flags. Callers without a preset value must test the result.
bool IntegerEntry(const TPDFDictionary* d, std::string_view key, int64_t& v) {
  TPDFNumeric* n = EntryAs<TPDFNumeric>(d, key);
  if (!n) return false;
  v = n->AsInteger();
  return true;
}

// Saturates instead of wrapping: 3000000000 becomes 2147483647, not a negative number.
int32_t ToInt32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Ascent, descent and cap height: integers, or thousandths when given as a fraction of one.
double DescriptorMetric(const TPDFDictionary* descriptor, std::string_view key) {
  TPDFNumeric* n = EntryAs<TPDFNumeric>(descriptor, key);
  if (!n) return 0;
  // The bounds are inclusive and the sign is kept: 0.75 gives 750, -0.25 gives -250 and 1 gives
  // 1000.
  if (std::fabs(n->Value) <= 1) return n->Value * 1000.0;
  return static_cast<double>(n->AsInteger());
}

// "ABCDEF+Symbol" names the subset of Symbol that a writer embedded.
std::string_view WithoutSubsetPrefix(std::string_view Name) {
  if (Name.size() > 7 && Name[6] == '+' &&
      std::all_of(Name.begin(), Name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
    Name.remove_prefix(7);
  return Name;
}

// Overwrites all 256 names, so /Differences have to be applied after the last call.
void SetNames(TGlyphNames& names, const TGlyphNameTable& from) {
  for (size_t c = 0; c < 256; ++c) names[c].assign(from[c]);
}

void ApplyDifferences(TGlyphNames& names, const TPDFArray* differences) {
  if (!differences) return;
  int64_t code = 0;
  for (TPDFObject* item : differences->ItemVector()) {
    if (TPDFNumeric* n = As<TPDFNumeric>(item)) {
      code = n->AsInteger();
    } else if (TPDFName* name = As<TPDFName>(item)) {
      if (code >= 0 && code <= 255) names[static_cast<size_t>(code)] = name->Value;
      // Past the largest code nothing is named any more; the count must not wrap.
      if (code < INT64_MAX) ++code;
    }
  }
}

// The glyph list's value of each code's name; the standard Symbol and
// ZapfDingbats fonts first read the names of their own encodings.
void UnicodeFromGlyphNames(TPDFFontCollectionData& r, int StandardIndex = 0) {
  for (size_t c = 0; c < 256; ++c) {
    std::u16string& text = r.Unicode[c];
    text.clear();
    if (uint16_t u = StandardIndex ? StandardGlyphUnicode(StandardIndex, r.GlyphNames[c]) : 0) {
      text.assign(1, static_cast<char16_t>(u));
    } else if (!AppendGlyphNameText(r.GlyphNames[c], text)) {
      text.assign(1, u'\0');
    }
  }
}

// Every range covering a code rewrites its text: the last one wins.
void ApplyToUnicodeRanges(TPDFFontCollectionData& r) {
  // From the last range back, each code takes the first text it meets: the
  // same result, without making the text of every code of a million ranges.
  std::array<bool, 256> done{};
  // Counts the codes still without text, so the walk can stop once all 256 are settled. With
  // ranges 0-255 and then 65-65, code 65 takes its text from the second range and the first fills
  // the other 255.
  size_t left = 256;
  for (auto it = r.ToUnicodeRanges.rbegin(); it != r.ToUnicodeRanges.rend() && left > 0; ++it) {
    const TToUnicodeRange& range = *it;
    if (range.Low > 255 || range.High < range.Low) continue;
    uint32_t high = std::min<uint32_t>(range.High, 255);
    for (uint32_t c = range.Low; c <= high; ++c) {
      if (done[c]) continue;
      done[c] = true;
      --left;
      r.Unicode[c] = RangeText(range, c);
    }
  }
}

// Reads the two forms of /W: "first last width" and "first [w1 w2 ...]". For example, [10 12 500
// 20 [300 400]] gives CIDs 10 to 12 the width 500, CID 20 the width 300 and CID 21 the width 400.
// A group of any other shape ends the reading, and the widths added before it stay. Where groups
// overlap, the earlier one wins, because Add keeps the first entry for a CID.
void ReadCIDWidths(TPDFFontCollectionData& r, const TPDFArray* w) {
  if (!w) return;
  const int32_t n = w->Count();
  int32_t a = 0;
  // Overlapping ranges could repeat the 65536 CIDs without end; no font needs more than a few passes.
  int64_t budget = int64_t(1) << 20;
  while (a < n - 1) {
    TPDFNumeric* firstNum = As<TPDFNumeric>(ResolveOnce(w->Items(a)));
    if (!firstNum) break;
    int64_t first = firstNum->AsInteger();
    if (first < 0) break;
    TPDFObject* next = ResolveOnce(w->Items(a + 1));
    if (TPDFNumeric* lastNum = As<TPDFNumeric>(next)) {
      TPDFNumeric* width = As<TPDFNumeric>(w->Items(a + 2));  // direct only
      if (!width) break;
      // CIDs are 16-bit: a range reaching past that stops there.
      int64_t top = std::min<int64_t>(lastNum->AsInteger(), 0xFFFF);
      for (int64_t cid = first; cid <= top && budget > 0; ++cid, --budget)
        r.CIDWidths->Add(static_cast<uint32_t>(cid), ToInt32(width->AsInteger()));
      a += 3;
    } else if (TPDFArray* list = As<TPDFArray>(next)) {
      int64_t cid = first;
      for (TPDFObject* item : list->ItemVector()) {
        // An item that is not a number still uses up its CID, which keeps the default width, so
        // the widths after it stay aligned.
        if (cid > 0xFFFF || budget <= 0) break;
        if (TPDFNumeric* wn = As<TPDFNumeric>(item))
          r.CIDWidths->Add(static_cast<uint32_t>(cid), ToInt32(wn->AsInteger()));
        ++cid;
        --budget;
      }
      a += 2;
    } else {
      break;
    }
  }
}

// The codes of a string in a Unicode CMap's own form: UTF-8 sequences, UTF-16
// units with surrogate pairs kept together, or UTF-32 units; each code packs
// its bytes big-endian. A malformed sequence gives its bytes one by one.
void SplitUnicodeCodes(TCIDTextKind Kind, std::string_view Bytes, std::vector<uint32_t>& Codes) {
  auto byte = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(Bytes[i])); };
  const size_t n = Bytes.size();
  size_t i = 0;
  while (i < n) {
    size_t len = 1;
    if (Kind == TCIDTextKind::UTF8) {
      const uint32_t b = byte(i);
      // The lead byte alone proposes the length. If a continuation byte is missing or wrong, len
      // drops to 1, which also ends the check, and the following bytes are tried afresh: E2 82 AC
      // gives the one code 0xE282AC, while E2 41 gives 0xE2 and 0x41.
      len = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
      for (size_t k = 1; k < len; ++k)
        if (i + k >= n || (byte(i + k) & 0xC0) != 0x80) len = 1;
    } else if (Kind == TCIDTextKind::UTF16) {
      if (i + 1 >= n) break;  // an odd last byte
      const uint32_t unit = byte(i) << 8 | byte(i + 1);
      len = 2;
      // A high surrogate takes the next unit along only if that is a low surrogate: D8 3D DE 00
      // becomes 0xD83DDE00. An unpaired surrogate stays a two-byte code.
      if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < n && (byte(i + 2) & 0xFC) == 0xDC) len = 4;
    } else {
      // Fewer than four bytes left over at the end make no code.
      if (i + 3 >= n) break;
      len = 4;
    }
    uint32_t code = 0;
    for (size_t k = 0; k < len; ++k) code = code << 8 | byte(i + k);
    Codes.push_back(code);
    i += len;
  }
}

}  // namespace

// The table is built on the first call and lives for the rest of the process, so the reference may
// be kept.
const TGlyphNames& StandardEncodingNames() {
  static const TGlyphNames names = [] {
    TGlyphNames n;
    SetNames(n, EncodingGlyphNames(TEncodingKind::StandardEncoding));
    return n;
  }();
  return names;
}

void TPDFFontCollectionData::IndexUnicode() {
  CodeUnits.clear();
  MaxCodeUnits = 0;
  for (size_t c = 0; c < 256; ++c) {
    const std::u16string& u = Unicode[c];
    CodeSpans[c].At = static_cast<uint32_t>(CodeUnits.size());
    if (u.size() == 1 && u[0] == 0)
      CodeUnits += static_cast<char16_t>(c);
    else
      CodeUnits += u;
    CodeSpans[c].Length = static_cast<uint32_t>(CodeUnits.size() - CodeSpans[c].At);
    MaxCodeUnits = std::max(MaxCodeUnits, CodeSpans[c].Length);
    if (u.size() == 1 && u[0] != kMultiUnit) {
      SingleUnit[c] = u[0] == 0 ? static_cast<char16_t>(c) : u[0];
    } else {
      SingleUnit[c] = kMultiUnit;
    }
  }
}

namespace {

// Surrogate values and values above U+10FFFF append nothing. Code points above U+FFFF become a
// pair: U+1F600 less 0x10000 is 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits
// 0x200 give DE00.
void AppendCodePoint(uint32_t CodePoint, std::u16string& Out) {
  if (CodePoint > 0x10FFFF || (CodePoint >= 0xD800 && CodePoint <= 0xDFFF)) return;
  if (CodePoint <= 0xFFFF) {
    Out += static_cast<char16_t>(CodePoint);
    return;
  }
  CodePoint -= 0x10000;
  Out += static_cast<char16_t>(0xD800 + (CodePoint >> 10));
  Out += static_cast<char16_t>(0xDC00 + (CodePoint & 0x3FF));
}

// A code of one to four bytes (as SplitCodes packs them) read as UTF-8; nothing when it is not.
void AppendUTF8Code(uint32_t Code, std::u16string& Out) {
  // The byte count comes from the size of the value, and the lead byte must then agree with it.
  // For 0xE282AC, n is 3 and the lead E2 passes and contributes 2; adding the low six bits of 82
  // and AC gives 130 and then 8364, which is U+20AC.
  const int n = Code <= 0xFF ? 1 : Code <= 0xFFFF ? 2 : Code <= 0xFFFFFF ? 3 : 4;
  const uint32_t lead = Code >> (8 * (n - 1));
  static constexpr uint32_t kLeadMask[5] = {0, 0x80, 0xE0, 0xF0, 0xF8};
  static constexpr uint32_t kLeadBits[5] = {0, 0x00, 0xC0, 0xE0, 0xF0};
  if ((lead & kLeadMask[n]) != kLeadBits[n]) return;
  uint32_t cp = lead & ~kLeadMask[n] & 0xFF;
  for (int i = n - 2; i >= 0; --i) {
    const uint32_t b = (Code >> (8 * i)) & 0xFF;
    if ((b & 0xC0) != 0x80) return;
    cp = cp << 6 | (b & 0x3F);
  }
  static constexpr uint32_t kLeast[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Each length has a least code point it may encode; 0xC080 would decode to 0, below the 0x80
  // that two bytes require, so it gives no text.
  if (cp < kLeast[n]) return;  // an overlong form
  AppendCodePoint(cp, Out);
}

// The text of a composite font's code that no ToUnicode range gives.
void AppendCIDText(const TPDFFontCollectionData& r, uint32_t Code, std::u16string& Out) {
  switch (r.CIDText.Kind) {
    case TCIDTextKind::None: return;
    case TCIDTextKind::CodeAsIs: Out += static_cast<char16_t>(Code & 0xFFFF); return;
    case TCIDTextKind::UTF16:
      if (Code > 0xFFFF) {  // a surrogate pair that SplitCodes kept together
        Out += static_cast<char16_t>(Code >> 16);
        Out += static_cast<char16_t>(Code & 0xFFFF);
      } else {
        Out += static_cast<char16_t>(Code);
      }
      return;
    case TCIDTextKind::UTF8: AppendUTF8Code(Code, Out); return;
    case TCIDTextKind::UTF32: AppendCodePoint(Code, Out); return;
    case TCIDTextKind::Collection: {
      // The collection route takes two steps, code to CID through the encoding CMap and CID to
      // character through the table, and gives no text if either is absent.
      if (!r.CMapList || !r.CIDText.Table) return;
      const int32_t cid = r.CMapList->CMapLookup(r.EncodingCMapIndex, Code);
      uint16_t u;
      // U+FFFD marks the CIDs the collection gives no character.
      if (cid >= 0 && TableValue(*r.CIDText.Table, static_cast<uint32_t>(cid), u) && u != 0xFFFD) Out += u;
      return;
    }
  }
}

// The text of a composite font's code from its program's glyphs: the code's
// CID, the CID's glyph (through /CIDToGIDMap, or a CID-keyed program's
// charset), the glyph's text.
bool AppendProgramText(const TPDFFontCollectionData& r, uint32_t Code, std::u16string& Out) {
  int64_t cid = Code;
  if (r.EncodingCMapIndex >= 0 && r.CMapList) cid = r.CMapList->CMapLookup(r.EncodingCMapIndex, Code);
  if (cid < 0 || cid > 0xFFFF) return false;
  uint32_t glyph = static_cast<uint32_t>(cid);
  const std::vector<uint16_t>& cidGlyphs = r.ProgramText.CIDGlyphs;
  if (!cidGlyphs.empty()) {
    glyph = glyph < cidGlyphs.size() ? cidGlyphs[glyph] : 0;
  } else if (r.OwnsCIDToGIDMap) {
    glyph = glyph < r.OwnedCIDToGIDMap.size() ? r.OwnedCIDToGIDMap[glyph].Value : 0;
  }
  return glyph != 0 && r.ProgramText.Texts.Append(glyph, Out);
}

}  // namespace

void AppendRecordUnicode(const TPDFFontCollectionData& r, uint32_t Code, std::u16string& Out) {
  if (r.IsCIDFont) {
    if (!r.ToUnicodeRanges.empty()) {
      int32_t i = r.ToUnicodeIndex.Find(Code);
      if (i >= 0) {
        AppendRangeText(r.ToUnicodeRanges[static_cast<size_t>(i)], Code, Out);
        return;
      }
      // Codes the map leaves out fall back to their CID, except where the
      // code itself is all there is (that would be no text, not a guess).
      if (r.CIDText.Kind == TCIDTextKind::CodeAsIs) return;
    }
    if (!r.ProgramText.Empty() && AppendProgramText(r, Code, Out)) return;
    AppendCIDText(r, Code, Out);
    return;
  }
  if (Code > 255) return;
  if (char16_t single = r.SingleUnit[Code]; single != TPDFFontCollectionData::kMultiUnit) {
    Out += single;
    return;
  }
  Out += r.CodeText(Code);
}

void TPDFFontCollection::AppendCodeUnicode(uint32_t Code, std::u16string& Out) const {
  if (CurrentFont) AppendRecordUnicode(*CurrentFont, Code, Out);
}

std::u16string TPDFFontCollection::CodeToUnicode(uint32_t Code) const {
  std::u16string s;
  AppendCodeUnicode(Code, s);
  return s;
}

void TPDFFontCollection::SplitCodes(std::string_view Bytes, std::vector<uint32_t>& Codes) const {
  Codes.clear();
  if (!CurrentFont || Bytes.empty()) return;
  // A font whose dictionary has a CIDSystemInfo never has this string empty, because the hyphens
  // are there even when its parts are missing. It therefore decides between splitting by CMap and
  // plain byte pairs.
  if (!CurrentFont->CIDSystemInfo.empty()) {
    const TCIDTextKind kind = CurrentFont->CIDText.Kind;
    // SplitByCMap yields 16-bit codes, which cannot hold a four-byte UTF-8 sequence, a surrogate
    // pair or a UTF-32 unit, so the Unicode forms are split separately.
    if (CMaps.At(CurrentFont->EncodingCMapIndex) &&
        (kind == TCIDTextKind::UTF8 || kind == TCIDTextKind::UTF16 || kind == TCIDTextKind::UTF32)) {
      SplitUnicodeCodes(kind, Bytes, Codes);
      return;
    }
    std::vector<uint16_t> split;
    CMaps.SplitByCMap(CurrentFont->EncodingCMapIndex, Bytes, split);
    Codes.assign(split.begin(), split.end());
    return;
  }
  // Without system info the codes are big-endian byte pairs, and an odd last byte is dropped: 00
  // 41 00 gives just 0x0041.
  Codes.reserve(Bytes.size() / 2);
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
    Codes.push_back(static_cast<uint32_t>(static_cast<unsigned char>(Bytes[i])) << 8 |
                    static_cast<unsigned char>(Bytes[i + 1]));
}

// Indexed_ marks how far Records has been entered, so each call handles the new records alone. The
// index stores positions, so records must not be removed or reordered.
void TPDFFontCollection::UpdateIndex() {
  // Of several records with one number the earlier-loaded one is found.
  for (; Indexed_ < Records.size(); ++Indexed_)
    ObjNumIndex_.try_emplace(Records[Indexed_]->ObjNum, static_cast<int32_t>(Indexed_));
}

bool TPDFFontCollection::SelectFontByRef(TPDFIndRef* Ref) {
  if (!Ref) return false;
  auto it = ObjNumIndex_.find(Ref->ObjNum);
  if (it != ObjNumIndex_.end()) {
    CurrentFont = Records[static_cast<size_t>(it->second)].get();
    return true;
  }
  size_t before = Records.size();
  // At the limit the call fails and the current font stays as it was; fonts already loaded can
  // still be selected above.
  if (before >= LoadLimit) return false;
  LoadFont(Ref, nullptr, 0);
  if (Records.size() == before) return false;
  // For a Type0 font the last record was built from the descendant and may carry that object's
  // number. It has to be renumbered before UpdateIndex, or the next selection through the same
  // reference would miss it and load the font again.
  Records.back()->ObjNum = Ref->ObjNum;
  UpdateIndex();
  CurrentFont = Records.back().get();
  return true;
}

// A direct dictionary has no object number to be found by, hence no lookup first. At LoadLimit the
// current font is left unchanged.
void TPDFFontCollection::LoadDirectFont(TPDFDictionary* Dict) {
  size_t before = Records.size();
  if (before >= LoadLimit) return;
  LoadFont(Dict, nullptr, 0);
  if (Records.size() > before) CurrentFont = Records.back().get();
}

void TPDFFontCollection::SelectFontByNumber(int32_t ObjNum) {
  auto it = ObjNumIndex_.find(ObjNum);
  if (it != ObjNumIndex_.end()) CurrentFont = Records[static_cast<size_t>(it->second)].get();
}

std::string TPDFFontCollection::DecodeFontData(const TPDFStream* Stream) {
  std::string data = DecodeStream(Stream, DecodeBudget);
  // The budget is unsigned; the min stops it at zero if a stream decodes to more than was left,
  // where a plain subtraction would wrap to a huge value.
  DecodeBudget -= std::min(DecodeBudget, data.size());
  DecodedBytes += data.size();
  return data;
}

// A bare CFF program keeps its charset and encoding ahead of the glyph
// programs: its first bytes are read first, and the whole only when their end
// decided anything. A bare program (first byte 1) is no sfnt file, so the rest
// is asked nothing later either.
std::unique_ptr<TPDFType1Decoder> TPDFFontCollection::ReadCFFProgram(const TPDFStream* Stream, std::string& Data) {
  // Subset programs need their first kilobyte or so; larger ones a few more.
  for (size_t first : {size_t(1024), size_t(8192)}) {
    if (first >= DecodeBudget) break;
    Data = DecodeStream(Stream, first);
    auto charge = [&] {
      DecodeBudget -= Data.size();
      DecodedBytes += Data.size();
    };
    // Less than asked for: the whole program.
    if (Data.size() < first) {
      charge();
      return ReadCFF(Data);
    }
    if (Data[0] != 1) break;
    bool cut = false;
    auto program = ReadCFF(Data, cut);
    if (!cut) {
      charge();
      return program;
    }
  }
  Data = DecodeFontData(Stream);
  return ReadCFF(Data);
}

void TPDFFontCollection::LoadFont(TPDFObject* FontObj, TPDFDictionary* ParentType0, int Depth) {
  auto rec = std::make_unique<TPDFFontCollectionData>();
  TPDFFontCollectionData& r = *rec;
  // 1. Start values (the names only where nothing replaces them: step 5 names every code).
  TEncodingKind baseKind = TEncodingKind::StandardEncoding;
  bool encodingNamed = false;
  TPDFArray* differences = nullptr;
  int64_t flags = 0;
  int standardIndex = 0;
  bool haveProgram = false;
  bool codeNamed = false;
  TPDFArray* setAsideDifferences = nullptr;
  // The embedded program's decoded bytes, for the text of codes its dictionary leaves unknown.
  std::string programData;

  TPDFIndRef* ref = As<TPDFIndRef>(FontObj);
  TPDFDictionary* font = As<TPDFDictionary>(ResolveOnce(FontObj));
  if (!font || Depth > kMaxFontDepth) {
    // 2. Not a font dictionary: the start values make the record.
    r.GlyphNames = StandardEncodingNames();
    if (ref) r.ObjNum = ref->ObjNum;
    UnicodeFromGlyphNames(r);
    r.IndexUnicode();
    Records.push_back(std::move(rec));
    return;
  }
  if (ref) r.ObjNum = ref->ObjNum;

  // 3. Descriptor and the missing width.
  TPDFDictionary* descriptor = EntryAs<TPDFDictionary>(font, "FontDescriptor");
  double missingWidth = 0;
  if (TPDFNumeric* mw = EntryAs<TPDFNumeric>(descriptor, "MissingWidth")) missingWidth = mw->Value;
  r.Widths.fill(missingWidth);
  // 4.
  // Real names are short; positional output repeats the name in every block.
  if (TPDFName* base = EntryAs<TPDFName>(font, "BaseFont")) r.FontName = base->Value.substr(0, kMaxFontNameBytes);
  // 5. Encoding.
  TPDFObject* enc = Entry(font, "Encoding");
  std::string_view encodingName;
  if (TPDFName* n = As<TPDFName>(enc)) {
    encodingName = n->Value;
    encodingNamed = true;
  } else if (TPDFDictionary* d = As<TPDFDictionary>(enc)) {
    if (TPDFName* be = EntryAs<TPDFName>(d, "BaseEncoding")) {
      encodingName = be->Value;
      encodingNamed = true;
    }
    differences = EntryAs<TPDFArray>(d, "Differences");
  }
  if (encodingNamed) {
    TEncodingKind kind;
    if (EncodingKindFromName(encodingName, kind)) baseKind = kind;
  }
  SetNames(r.GlyphNames, EncodingGlyphNames(baseKind));
  // 6.
  auto readBox = [&](TPDFArray* box) {
    if (!box || box->Count() != 4) return;
    static constexpr int kSlot[4] = {0, 3, 2, 1};  // left, bottom, right, top -> left, top, right, bottom
    for (int i = 0; i < 4; ++i)
      if (TPDFNumeric* v = As<TPDFNumeric>(box->Items(i))) r.FontBBox[kSlot[i]] = ToInt32(v->AsInteger());
  };
  readBox(As<TPDFArray>(DictGet(font, "FontBBox", true)));
  // 7. Subtype, and for CID fonts the system info and the encoding CMap.
  if (TPDFName* st = EntryAs<TPDFName>(font, "Subtype")) r.Subtype = st->Value;
  const bool cidFont = r.Subtype == "CIDFontType0" || r.Subtype == "CIDFontType2";
  if (cidFont) {
    if (TPDFDictionary* info = EntryAs<TPDFDictionary>(font, "CIDSystemInfo")) {
      std::string s;
      if (TPDFString* reg = EntryAs<TPDFString>(info, "Registry")) s += reg->Value;
      s += '-';
      if (TPDFString* ord = EntryAs<TPDFString>(info, "Ordering")) s += ord->Value;
      s += '-';
      int64_t sup;
      if (IntegerEntry(info, "Supplement", sup)) s += IntText(sup);
      r.CIDSystemInfo = s;
    }
    TPDFObject* parentEncoding = ParentType0 ? Entry(ParentType0, "Encoding") : nullptr;
    if (TPDFName* n = As<TPDFName>(parentEncoding)) {
      r.EncodingCMapName = n->Value;
    } else if (TPDFStream* s = As<TPDFStream>(parentEncoding)) {
      std::string text = DecodeFontData(s);
      r.VerticalWriting = DictGetInteger(s->Dictionary, "WMode", 0) == 1 || CMapTextSetsVerticalMode(text);
      if (TPDFName* cmapName = As<TPDFName>(DictGet(s->Dictionary, "CMapName", true))) {
        r.EncodingCMapName = cmapName->Value;
        // A CMap that does not parse leaves the font without codes (its strings give no text).
        r.EncodingCMapIndex = CMaps.AddCMap(r.EncodingCMapName, text);
      }
    }
    if (!r.EncodingCMapName.empty()) r.EncodingCMapIndex = CMaps.FindOrLoadCMap(r.EncodingCMapName);
    if (IsVerticalCMapName(r.EncodingCMapName)) r.VerticalWriting = true;
    // A predefined CMap's own data decides too (Adobe-Japan1's plain "V" is vertical).
    if (const TCMap* m = CMaps.At(r.EncodingCMapIndex); m && m->Vertical) r.VerticalWriting = true;
  }
  // 8. By subtype.
  const std::string& sub = r.Subtype;
  if (sub == "Type1" || sub == "MMType1" || sub == "CIDFontType0") {
    if (descriptor) {
      r.Ascent = DescriptorMetric(descriptor, "Ascent");
      r.Descent = DescriptorMetric(descriptor, "Descent");
      readBox(EntryAs<TPDFArray>(descriptor, "FontBBox"));
      IntegerEntry(descriptor, "Flags", flags);
      if (LoadFontPrograms) {
        if (TPDFStream* file = EntryAs<TPDFStream>(descriptor, "FontFile")) {
          r.HasFontFile = true;
          size_t before = DecodeBudget;
          auto program = ReadType1FromStream(*file, StandardEncodingNames(), DecodeBudget);
          DecodedBytes += before - DecodeBudget;
          if (program) {
            if (!encodingNamed) r.GlyphNames = program->BuiltinEncoding();
            r.FontProgram = std::move(program);
            haveProgram = true;
          }
        }
      }
      if (TPDFStream* file3 = EntryAs<TPDFStream>(descriptor, "FontFile3")) {
        r.HasFontFile = true;
        auto program = ReadCFFProgram(file3, programData);
        if (!encodingNamed) {
          if (program)
            r.GlyphNames = program->BuiltinEncoding();
          else
            r.GlyphNames = TGlyphNames{};
        }
        if (program) {
          r.FontProgram = std::move(program);
          haveProgram = true;
        }
      }
    } else {
      standardIndex = FindStandardFont(r.FontName);
      if (standardIndex >= 1 && standardIndex <= kStandardFontCount) {
        const TStandardFont& row = StandardFont(standardIndex);
        r.Ascent = row.Ascent;
        r.Descent = row.Descent;
        if (standardIndex == 13) SetNames(r.GlyphNames, SymbolUnicodeNames());
        if (standardIndex == 14) SetNames(r.GlyphNames, ZapfDingbatsNames());
        if (LoadFontPrograms) {
          haveProgram = true;  // a system font stands in for it
          r.FontName = kSubstituteNames[standardIndex];
        }
      }
    }
  } else if (sub == "TrueType" || sub == "CIDFontType2") {
    double capHeight = DescriptorMetric(descriptor, "CapHeight");
    r.Ascent = DescriptorMetric(descriptor, "Ascent");
    r.Descent = DescriptorMetric(descriptor, "Descent");
    if (r.Ascent < r.Descent) {
      r.Ascent = capHeight - r.Ascent;
      r.Descent = -r.Descent;
    }
    IntegerEntry(descriptor, "Flags", flags);
    if (LoadFontPrograms) {
      if (TPDFStream* file2 = EntryAs<TPDFStream>(descriptor, "FontFile2")) {
        r.HasFontFile = true;
        programData = DecodeFontData(file2);
        const std::string& data = programData;
        bool symbolic = (flags & 4) != 0;
        if (std::string_view(data).substr(0, 100).find("!PS-AdobeFont") != std::string_view::npos) {
          auto program = ReadType1FromSegments(data, StandardEncodingNames());
          if (program) {
            if (!encodingNamed || symbolic) r.GlyphNames = program->BuiltinEncoding();
            r.FontProgram = std::move(program);
          }
        } else if (uint32_t cff = CFFTableOffset(data); cff > 0) {
          r.FontProgram = ReadCFF(data);
        } else {
          r.FontProgram = std::make_unique<TPDFTrueTypeProgram>();
          if (symbolic) {
            codeNamed = true;
            for (int c = 0; c < 256; ++c) r.GlyphNames[static_cast<size_t>(c)] = "CID:" + std::to_string(c);
            setAsideDifferences = differences;
            if (!KeepDifferences) differences = nullptr;
          }
        }
        haveProgram = r.FontProgram != nullptr;
      }
    }
  } else if (sub == "Type3") {
    if (LoadFontPrograms) {
      auto set = std::make_unique<TType3GlyphSet>();
      if (TPDFArray* m = EntryAs<TPDFArray>(font, "FontMatrix"); m && m->Count() == 6 && m->AllNumeric())
        for (int i = 0; i < 6; ++i) set->FontMatrix[i] = As<TPDFNumeric>(m->Items(i))->Value;
      if (TPDFDictionary* procs = EntryAs<TPDFDictionary>(font, "CharProcs"))
        for (const auto& e : procs->EntryVector())
          if (TPDFStream* proc = As<TPDFStream>(ResolveOnce(e.Value))) set->CharProcs.emplace(e.Key->Value, proc);
      r.FontProgram = std::move(set);
      haveProgram = true;
    }
  } else if (sub == "Type0") {
    TPDFArray* descendants = EntryAs<TPDFArray>(font, "DescendantFonts");
    size_t before = Records.size();
    if (descendants && descendants->Count() == 1) LoadFont(descendants->Items(0), font, Depth + 1);
    if (Records.size() == before) {
      // A broken descendant: this font gets a record of its own that shows no text,
      // rather than taking over the record of another font.
      auto empty = std::make_unique<TPDFFontCollectionData>();
      empty->IsCIDFont = true;
      if (ref) empty->ObjNum = ref->ObjNum;
      UnicodeFromGlyphNames(*empty);
      empty->IndexUnicode();
      Records.push_back(std::move(empty));
      return;
    }
    TPDFFontCollectionData& d = *Records.back();
    d.IsCIDFont = true;
    if (TPDFStream* tu = EntryAs<TPDFStream>(font, "ToUnicode")) {
      std::string text = DecodeFontData(tu);
      auto cmap = std::make_unique<TCMap>();
      // A CMap the parser rejects is still read by the range reader below.
      if (ParseCMap(text, *cmap)) d.ToUnicodeCMap = std::move(cmap);
      d.ToUnicodeRanges = ReadToUnicodeRanges(text);
      d.ToUnicodeIndex = IndexToUnicodeRanges(d.ToUnicodeRanges);
      UnicodeFromGlyphNames(d);
      ApplyToUnicodeRanges(d);
      d.IndexUnicode();
    }
    return;
  }
  // 9. is in DescriptorMetric. 10. No system fonts stand in here: their widths stay as read.
  (void)haveProgram;
  // 11. Differences, then standard-font widths by glyph name.
  ApplyDifferences(r.GlyphNames, differences);
  if (standardIndex >= 1 && standardIndex <= kStandardFontCount)
    StandardFontWidths(standardIndex, std::span<const std::string>(r.GlyphNames), std::span<double>(r.Widths));
  // 12. Widths from the dictionary.
  if (!cidFont) {
    int64_t firstChar, lastChar;
    bool haveFirst = IntegerEntry(font, "FirstChar", firstChar);
    bool haveLast = IntegerEntry(font, "LastChar", lastChar);
    TPDFArray* widths = EntryAs<TPDFArray>(font, "Widths");
    if (!widths && standardIndex == 0 && sub != "Type3") {
      // A standard font that its writer embedded or described without
      // widths: its own metrics give the advances.
      if (int index = FindStandardFont(WithoutSubsetPrefix(r.FontName)); index >= 1 && index <= kStandardFontCount)
        StandardFontWidths(index, std::span<const std::string>(r.GlyphNames), std::span<double>(r.Widths));
    }
    if (haveFirst && haveLast) {
      lastChar = std::min<int64_t>(lastChar, 255);
      r.LastChar = ToInt32(lastChar);
      if (widths) {
        r.Widths.fill(missingWidth);
        for (int32_t i = 0; i < widths->Count(); ++i) {
          int64_t code = firstChar + i;
          if (code > lastChar) break;
          if (code < 0) continue;
          TPDFNumeric* w = As<TPDFNumeric>(ResolveOnce(widths->Items(i)));
          r.Widths[static_cast<size_t>(code)] = w ? w->Value : 0.0;
        }
      }
    }
  } else {
    int64_t dw = 1000;
    IntegerEntry(font, "DW", dw);
    r.CIDWidths = std::make_unique<TCIDWidths>();
    r.CIDWidths->Default = ToInt32(dw);
    if (sub == "CIDFontType0" && r.FontName.rfind("HeiseiKakuGo-W5", 0) == 0) {
      for (const auto& [name, width] : BuiltinCIDWidths()) {
        if (name.rfind("CID:", 0) != 0) continue;
        r.CIDWidths->Add(static_cast<uint32_t>(std::strtoul(name.c_str() + 4, nullptr, 10)), width);
      }
    } else {
      ReadCIDWidths(r, EntryAs<TPDFArray>(font, "W"));
    }
    if (TPDFArray* dw2 = EntryAs<TPDFArray>(font, "DW2"); dw2 && dw2->Count() == 2) {
      if (TPDFNumeric* v0 = As<TPDFNumeric>(dw2->Items(0))) {
        r.VerticalMetrics[0] = ToInt32(v0->AsInteger());
        if (TPDFNumeric* v1 = As<TPDFNumeric>(ResolveOnce(dw2->Items(1))))
          r.VerticalMetrics[1] = ToInt32(v1->AsInteger());
      }
    }
    if (TPDFArray* w2 = EntryAs<TPDFArray>(font, "W2")) {
      r.CIDVerticalMetrics = std::make_unique<TCIDVerticalMetrics>();
      ReadCIDVerticalMetrics(w2, *r.CIDVerticalMetrics);
    }
    if (sub == "CIDFontType2") {
      TPDFObject* map = Entry(font, "CIDToGIDMap");
      if (TPDFStream* s = As<TPDFStream>(map)) {
        std::string bytes = DecodeFontData(s);
        r.OwnedCIDToGIDMap.reserve(bytes.size() / 2);
        for (size_t i = 0; i + 1 < bytes.size() && i / 2 <= 0xFFFF; i += 2)
          r.OwnedCIDToGIDMap.push_back(
              {static_cast<uint16_t>(i / 2), static_cast<uint16_t>(static_cast<unsigned char>(bytes[i]) << 8 |
                                                                   static_cast<unsigned char>(bytes[i + 1]))});
        r.CIDToGIDMap = &r.OwnedCIDToGIDMap;
        r.OwnsCIDToGIDMap = true;
      } else if (TPDFName* n = As<TPDFName>(map); n && r.EncodingCMapName.empty()) {
        r.EncodingCMapName = n->Value;
      }
    }
    // A CJK font without a program: its ordering's table picks a stand-in font's character set.
    if (!r.HasFontFile && !r.CIDToGIDMap && !r.EncodingCMapName.empty())
      r.CIDToGIDMap = OrderingTableFor(r.EncodingCMapName, r.CIDSystemInfo).Table;
    r.CIDText = CIDTextRuleFor(r.EncodingCMapName, r.CIDSystemInfo);
    r.CMapList = &CMaps;
    // Glyph indexes for CIDs and no map to read them: the program tells what its glyphs are.
    const bool glyphCIDs = r.CIDText.Kind == TCIDTextKind::CodeAsIs || r.CIDText.Kind == TCIDTextKind::None;
    if (glyphCIDs && !(ParentType0 && Entry(ParentType0, "ToUnicode")))
      r.ProgramText = ReadCIDProgramText(r.FontProgram.get(), programData);
  }
  // 14.-17. The record and the Unicode of its codes.
  const int symbolic = standardIndex == 13 || standardIndex == 14 ? standardIndex : 0;
  const bool symbolicProgram = (flags & 4) != 0 || codeNamed;
  TPDFStream* toUnicode = EntryAs<TPDFStream>(font, "ToUnicode");
  if (toUnicode) {
    std::string text = DecodeFontData(toUnicode);
    auto cmap = std::make_unique<TCMap>();
    if (ParseCMap(text, *cmap)) r.ToUnicodeCMap = std::move(cmap);
    r.ToUnicodeRanges = ReadToUnicodeRanges(text);
    r.ToUnicodeIndex = IndexToUnicodeRanges(r.ToUnicodeRanges);
    UnicodeFromGlyphNames(r, symbolic);
    ApplyToUnicodeRanges(r);
    // Only the codes the map leaves unknown are looked up in the program.
    if (!cidFont) FillCodesFromProgram(r.Unicode, r.GlyphNames, r.FontProgram.get(), programData, symbolicProgram);
  } else if (codeNamed && setAsideDifferences) {
    SetNames(r.GlyphNames, EncodingGlyphNames(baseKind));
    ApplyDifferences(r.GlyphNames, setAsideDifferences);
    UnicodeFromGlyphNames(r);
    FillCodesFromProgram(r.Unicode, r.GlyphNames, r.FontProgram.get(), programData, symbolicProgram);
  } else {
    UnicodeFromGlyphNames(r, symbolic);
    if (!cidFont) FillCodesFromProgram(r.Unicode, r.GlyphNames, r.FontProgram.get(), programData, symbolicProgram);
  }
  r.IndexUnicode();
  r.WholeWidths = std::all_of(r.Widths.begin(), r.Widths.end(),
                              [](double w) { return std::fabs(w) < 0x1p30 && w == std::trunc(w); });
  Records.push_back(std::move(rec));
}

}  // namespace pagelore
