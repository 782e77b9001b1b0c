#include "fuzz/pipeline.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "filters/ascii_hex.h"
#include "filters/flate.h"
#include "fonts/cff_reader.h"
#include "fonts/cmap.h"
#include "fonts/cmap_list.h"
#include "fonts/cmap_parser.h"
#include "fonts/font_collection.h"
#include "fonts/glyph_text.h"
#include "fonts/program_text.h"
#include "fonts/sfnt.h"
#include "fonts/tounicode_ranges.h"
#include "fonts/type1_reader.h"
#include "structure/indirect_reader.h"
#include "structure/parser.h"
#include "structure/pdf_structure.h"
#include "structure/text_string.h"
#include "support/zlib_inflate.h"

namespace pagelore::fuzz {

namespace {

// Every page is asked for, up to this many; beyond them the last page, and
// always one page outside the range (below and above it take the same path).
// A hostile /Count can claim billions of pages the file does not hold; the host
// would ask them one by one, which is no different from asking these.
constexpr int32_t kLeadingPages = 32;

std::string_view AsText(const uint8_t* Data, size_t Size) {
  return Size ? std::string_view(reinterpret_cast<const char*>(Data), Size) : std::string_view();
}

void AskPage(TEngine& Engine, int32_t Page) {
  std::u16string text;
  for (int32_t mode = 0; mode <= 8; ++mode) {
    // As GetPDFPageText does it: select, then ask.
    Engine.SelectPage(Page);
    Engine.GetPageText(mode, text);
  }
}

}  // namespace

void RunDocument(const uint8_t* Data, size_t Size) {
  // FNV-1a over the input: every mutation of a file chooses afresh, and a
  // seed keeps its choice from run to run.
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < Size; ++i) h = (h ^ Data[i]) * 1099511628211ull;
  TEngine engine;
  engine.LoadBytes(std::string(AsText(Data, Size)), u"");
  const int32_t count = engine.PageCount();
  const int32_t mode = static_cast<int32_t>(h % 9);
  h /= 9;
  // One of the first pages, the last one, or one past it (a host may ask any).
  const int32_t leading = std::min(count, kLeadingPages);
  const uint64_t choice = h % static_cast<uint64_t>(leading + 2);
  h /= static_cast<uint64_t>(leading + 2);
  const int32_t page = choice < static_cast<uint64_t>(leading)    ? static_cast<int32_t>(choice) + 1
                       : choice == static_cast<uint64_t>(leading) ? count
                                                                  : (count < INT32_MAX ? count + 1 : 0);
  std::u16string text;
  engine.SelectPage(page);
  engine.GetPageText(mode, text);
  engine.GetDocumentInfo(static_cast<int32_t>(h % 10), text);
  if ((h / 10) % 4 == 0) {
    TBookmarkTree tree(engine);
    tree.BuildListing(text);
  }
  engine.PageWidth();
  engine.PageHeight();
}

void RunWholeDocument(const uint8_t* Data, size_t Size) {
  TEngine engine;
  // A failed load leaves the blank document current, which the host may still ask.
  engine.LoadBytes(std::string(AsText(Data, Size)), u"");
  const int32_t count = engine.PageCount();
  const int32_t leading = std::min(count, kLeadingPages);
  for (int32_t page = 1; page <= leading; ++page) AskPage(engine, page);
  if (count > leading) AskPage(engine, count);
  AskPage(engine, count < INT32_MAX ? count + 1 : 0);
  std::u16string text;
  for (int32_t kind = 0; kind <= 8; ++kind) engine.GetDocumentInfo(kind, text);
  engine.GetDocumentInfo(9, text);
  TBookmarkTree tree(engine);
  tree.BuildListing(text);
  engine.PageWidth();
  engine.PageHeight();
}

namespace {

TPDFObject* FetchNumber(void* Context, int32_t ObjNum) {
  auto* table = static_cast<TPDFStructure*>(Context);
  return table->CreateNumeric(static_cast<double>(ObjNum % 65536));
}

// The two numbers before "obj", so that the reader gets past its header check.
void HeaderNumbers(std::string_view Text, int32_t& ObjNum, int32_t& GenNum) {
  ObjNum = GenNum = 0;
  int32_t* out[2] = {&ObjNum, &GenNum};
  size_t i = 0;
  for (int k = 0; k < 2; ++k) {
    while (i < Text.size() && !IsDigit(static_cast<unsigned char>(Text[i]))) ++i;
    size_t start = i;
    while (i < Text.size() && IsDigit(static_cast<unsigned char>(Text[i])) && i - start < 9) ++i;
    int64_t v = 0;
    if (ParseInt64(Text.substr(start, i - start), v)) *out[k] = static_cast<int32_t>(v);
  }
}

void Touch(TPDFObject* Obj) {
  if (!Obj) return;
  std::string text;
  Obj->SaveToText(text);
  if (TPDFStream* s = As<TPDFStream>(Obj)) s->DecodeStream();
  if (TPDFString* s = As<TPDFString>(Obj)) s->AsUnicodeText();
}

}  // namespace

void RunObjects(const uint8_t* Data, size_t Size) {
  std::string_view text = AsText(Data, Size);
  {
    TPDFStructure table;
    size_t consumed = 0;
    Touch(ParseObject(table, text, consumed));
    // Objects one after another, as a content or object-stream reader takes them.
    size_t at = 0;
    for (int k = 0; k < 64 && at < text.size(); ++k) {
      size_t used = 0;
      Touch(ParseObject(table, text.substr(at), used));
      at += used ? used : 1;
    }
  }
  {
    TPDFStructure table;
    TLengthResolver resolver{&FetchNumber, &table};
    int32_t obj, gen;
    HeaderNumbers(text, obj, gen);
    Touch(ReadIndirectObject(table, resolver, text, obj, gen));
    int64_t start = 0, count = 0;
    FindStreamData(resolver, text, start, count);
  }
  DecodeLiteralString(text);
  DecodeHexString(text);
  ParseRealToken(text.substr(0, 64));
  DecodeTextString(text);
}

void RunFonts(const uint8_t* Data, size_t Size) {
  std::string_view bytes = AsText(Data, Size);
  {
    TCMap cmap;
    ParseCMap(bytes, cmap);
    for (uint32_t code : {0u, 1u, 0x20u, 0x41u, 0xFFu, 0x100u, 0x8140u, 0xFFFFu, 0x10000u}) LookupCode(cmap, code);
  }
  {
    TPDFCMapList list;
    int32_t index = list.AddCMap("Fuzz", bytes);
    std::vector<uint16_t> codes;
    list.SplitByCMap(index, bytes.substr(0, 256), codes);
    for (uint16_t c : codes) list.CMapLookup(index, c);
  }
  {
    TToUnicodeRanges ranges = ReadToUnicodeRanges(bytes);
    TToUnicodeIndex index = IndexToUnicodeRanges(ranges);
    for (uint32_t code : {0u, 0x20u, 0x41u, 0xFFu, 0x8140u, 0xFFFFu}) {
      int32_t i = index.Find(code);
      if (i >= 0 && static_cast<size_t>(i) < ranges.size()) RangeText(ranges[static_cast<size_t>(i)], code);
    }
  }
  const TGlyphNames& standard = StandardEncodingNames();
  ReadType1FromSegments(bytes, standard);
  Type1BuiltinEncoding(bytes, standard);
  Type1CleartextToObjectSyntax(bytes);
  HasCharStringsName(DecryptEexec(bytes));
  ReadCFF(bytes);
  if (uint32_t offset = CFFTableOffset(bytes); offset > 0 && offset < bytes.size()) ReadCFF(bytes.substr(offset));
  // The sfnt tables the text of a font's glyphs comes from, and what the two
  // program readers make of the bytes as a font's program.
  {
    const TSfntFile file(bytes);
    TGlyphTexts texts;
    texts.AddCmap(file.Table("cmap"));
    const TPostNames post(file.Table("post"));
    for (uint32_t g = 0; g < 300; ++g) texts.AddName(g, post.Name(g));
    std::u16string out;
    for (uint32_t g = 0; g < 300; ++g) texts.Append(g, out);
    TPDFTrueTypeProgram trueType;
    std::array<std::u16string, 256> unicode;
    for (std::u16string& u : unicode) u.assign(1, u'\0');
    TGlyphNames names;
    FillCodesFromProgram(unicode, names, &trueType, bytes, true);
    FillCodesFromProgram(unicode, names, &trueType, bytes, false);
    ReadCIDProgramText(&trueType, bytes);
    auto cff = ReadCFF(bytes);
    ReadCIDProgramText(cff.get(), bytes);
  }
}

void RunInflate(const uint8_t* Data, size_t Size) {
  const std::string_view in(reinterpret_cast<const char*>(Data), Size);
  const std::string ref = test::ZlibInflate(in, kMaxDecodedStreamSize).Out;
  auto check = [](bool Same, const char* What) {
    if (Same) return;
    std::fprintf(stderr, "inflate differs from zlib: %s\n", What);
    std::abort();
  };
  check(Inflate(in) == ref, "whole stream");
  if (ref.empty() || Size == 0) return;
  // A limit somewhere in the output, after bytes already in the buffer.
  const size_t limit = 1 + (Data[Size - 1] * size_t(2654435761u) + Size) % ref.size();
  std::string out = "kept";
  InflateInto(in, out, limit);
  check(out.compare(0, 4, "kept") == 0 && out.compare(4, std::string::npos, ref, 0, limit) == 0, "with a limit");
}

}  // namespace pagelore::fuzz
