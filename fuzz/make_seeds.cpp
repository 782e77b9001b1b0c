// Writes small built files that start the fuzzers off at the features real
// files use: classic and stream cross-references, compressed content, text
// operators, simple and composite fonts with ToUnicode, outlines and /Info.
// Usage: pagelore_fuzz_seeds DIR (DIR/document, DIR/objects, DIR/fonts).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "filters/flate.h"
#include "support/pdf_builder.h"

namespace {

using pagelore::test::FlateBytes;
using pagelore::test::SimpleDocument;
using pagelore::test::TPdfBuilder;

void Write(const std::filesystem::path& Path, const std::string& Bytes) {
  std::ofstream out(Path, std::ios::binary);
  out << Bytes;
}

const char kToUnicode[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "2 beginbfchar <0003> <0020> <0011> <00660069> endbfchar\n"
    "2 beginbfrange <0024> <003D> <0041> <0042> <0044> [<0062> <0063> <0064>] endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

const char kEncodingCMap[] =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) /Supplement 2 >> def\n"
    "/CMapName /Fuzz-H def /CMapType 1 def\n"
    "2 begincodespacerange <00> <80> <8140> <FFFC> endcodespacerange\n"
    "1 begincidrange <20> <7E> 231 endcidrange\n"
    "1 begincidchar <8140> 633 endcidchar\n"
    "/Adobe-Japan1-UCS2 usecmap\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

std::string TextPages() {
  TPdfBuilder b =
      SimpleDocument({"BT /F1 12 Tf 72 720 Td (Hello, world) Tj 0 -14 Td [(Ker) 120 (ning) -400 (gap)] TJ T* (next) ' "
                      "1 0 0 1 72 600 Tm 0.2 g 2 Tc 3 Tw 14 TL (spaced) Tj 1 0 0 rg 0 0 1 RG (colour) Tj ET",
                      "BT /F1 10 Tf 100 100 Td <48656C6C6F> Tj 0 -12 TD (a\\(b\\)c\\\\ \\101\\n) Tj ET "
                      "q 10 0 0 10 0 0 cm BI /W 2 /H 2 /BPC 8 /CS /G ID \x01\x02\x03\x04 EI Q BT (after) Tj ET"},
                     "/Outlines 90 0 R /PageMode /UseOutlines ");
  b.Set(90, "<< /Type /Outlines /First 91 0 R /Last 92 0 R /Count 2 >>");
  b.Set(91, "<< /Title (First) /Parent 90 0 R /Next 92 0 R /Dest [4 0 R /XYZ 0 792 0] >>");
  b.Set(92, "<< /Title <FEFF00530065> /Parent 90 0 R /Prev 91 0 R /A << /S /GoTo /D [6 0 R /Fit] >> >>");
  b.Info = b.Add(
      "<< /Title (Seed) /Author <FEFF0041> /Subject (s) /Keywords (k) /Creator (c) /Producer (p) "
      "/CreationDate (D:20240102030405+01'00') /ModDate (D:20240102030405Z) >>");
  return b.Build();
}

std::string CompressedXRefStream() {
  TPdfBuilder b;
  int catalog = b.Reserve();
  int pages = b.Reserve();
  int font = b.Add(
      "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 32 /LastChar 126 /Widths [278 278 355] "
      "/Encoding << /BaseEncoding /WinAnsiEncoding /Differences [32 /space 65 /A /B /fi] >> >>");
  int content = b.AddStream("", "BT /F1 9 Tf 50 50 Td (AB fi) Tj ET", true);
  int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources << /Font << /F1 " +
                   std::to_string(font) + " 0 R >> >> /Contents [" + std::to_string(content) + " 0 R] >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(page) + " 0 R] /MediaBox [0 0 200 200] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Root = catalog;
  b.XRef = TPdfBuilder::TXRef::Stream;
  b.CompressXRefStream = true;
  return b.Build();
}

std::string CompositeFont() {
  TPdfBuilder b;
  int catalog = b.Reserve();
  int pages = b.Reserve();
  int toUnicode = b.AddStream("", kToUnicode, true);
  int encoding = b.AddStream("/Type /CMap /CMapName /Fuzz-H", kEncodingCMap);
  int cid = b.Add(
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Seed /CIDSystemInfo << /Registry (Adobe) /Ordering "
      "(Identity) /Supplement 0 >> /DW 1000 /W [3 [250] 36 61 600] /CIDToGIDMap /Identity >>");
  int type0 = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /Seed /Encoding /Identity-H /DescendantFonts [" +
                    std::to_string(cid) + " 0 R] /ToUnicode " + std::to_string(toUnicode) + " 0 R >>");
  int cid2 = b.Add(
      "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /HeiseiMin-W3 /CIDSystemInfo << /Registry (Adobe) "
      "/Ordering (Japan1) /Supplement 2 >> >>");
  int type0b = b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /HeiseiMin-W3 /Encoding " + std::to_string(encoding) +
                     " 0 R /DescendantFonts [" + std::to_string(cid2) + " 0 R] >>");
  int type3 = b.Add(
      "<< /Type /Font /Subtype /Type3 /FontMatrix [0.001 0 0 0.001 0 0] /FontBBox [0 0 1000 1000] "
      "/CharProcs << /a 99 0 R >> /Encoding << /Differences [97 /a] >> /FirstChar 97 /LastChar 97 /Widths [1000] >>");
  b.SetStream(99, "", "1000 0 d0 0 0 1000 1000 re f");
  int content = b.AddStream("",
                            "BT /F1 12 Tf 10 10 Td <002400250003001100440045> Tj /F2 10 Tf (AB\x81\x40) Tj "
                            "/F3 5 Tf (aa) Tj ET",
                            true);
  int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources << /Font << /F1 " +
                   std::to_string(type0) + " 0 R /F2 " + std::to_string(type0b) + " 0 R /F3 " + std::to_string(type3) +
                   " 0 R >> >> /Contents " + std::to_string(content) + " 0 R >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(page) + " 0 R] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Root = catalog;
  return b.Build();
}

std::string PageTreeAndNames() {
  TPdfBuilder b;
  int catalog = b.Reserve();
  int root = b.Reserve();
  int mid = b.Reserve();
  int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >>");
  std::string kids;
  for (int i = 0; i < 3; ++i) {
    int c = b.AddStream("", "BT /F1 11 Tf 20 20 Td (page " + std::to_string(i + 1) + ") Tj ET");
    int p = b.Add("<< /Type /Page /Parent " + std::to_string(mid) + " 0 R /Contents " + std::to_string(c) + " 0 R >>");
    kids += std::to_string(p) + " 0 R ";
  }
  b.Set(mid, "<< /Type /Pages /Parent " + std::to_string(root) + " 0 R /Count 3 /Kids [" + kids + "] >>");
  b.Set(root, "<< /Type /Pages /Count 3 /Kids [" + std::to_string(mid) + " 0 R] /Resources << /Font << /F1 " +
                  std::to_string(font) + " 0 R >> >> /MediaBox [0 0 300 400] /Rotate 90 >>");
  int dests = b.Add("<< /Names [(chap1) [" + std::to_string(mid + 2) + " 0 R /Fit]] >>");
  int outline = b.Reserve();
  int item = b.Add("<< /Title (Named) /Parent " + std::to_string(outline) + " 0 R /Dest (chap1) >>");
  b.Set(outline, "<< /First " + std::to_string(item) + " 0 R /Last " + std::to_string(item) + " 0 R >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(root) + " 0 R /Names << /Dests " + std::to_string(dests) +
                     " 0 R >> /Outlines " + std::to_string(outline) + " 0 R >>");
  b.Root = catalog;
  return b.Build();
}

std::string Filters() {
  TPdfBuilder b;
  int catalog = b.Reserve();
  int pages = b.Reserve();
  int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  int hex = b.AddStream("/Filter /ASCIIHexDecode", "42 54 20 2F 46 31 20 39 20 54 66 20 28 68 65 78 29 20 54 6A>");
  int a85 = b.AddStream("/Filter [/ASCII85Decode]", "6<#'\\7PQ#@1a#b0+>GW5@<6!&~>");
  int pred = b.AddStream("/Filter /FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
                         FlateBytes(std::string("\x02"
                                                "BT (\x02"
                                                "pred\x00\x00\x00\x00",
                                                15)));
  int page = b.Add("<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /Resources << /Font << /F1 " +
                   std::to_string(font) + " 0 R >> >> /Contents [" + std::to_string(hex) + " 0 R " +
                   std::to_string(a85) + " 0 R " + std::to_string(pred) + " 0 R] >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + std::to_string(page) + " 0 R] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Root = catalog;
  return b.Build();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  std::filesystem::path dir = argv[1];
  for (const char* sub : {"document", "objects", "fonts", "inflate"}) std::filesystem::create_directories(dir / sub);
  const std::string docs[] = {TextPages(), CompressedXRefStream(), CompositeFont(), PageTreeAndNames(), Filters()};
  int n = 0;
  for (const std::string& d : docs) Write(dir / "document" / ("built" + std::to_string(++n) + ".pdf"), d);
  const char* objects[] = {
      "<< /Type /Page /Kids [1 0 R 2 0 R] /Count 2 /Name /A#20B /S (lit\\(er\\)al\\101) /H <48 65 6C> >>",
      "[1 -2.5 .5 +3 true false null /N 4 0 R [[]] <<>>]",
      "12 0 obj\n<< /Length 6 /Filter /ASCIIHexDecode >>\nstream\n414243\nendstream\nendobj\n",
      "7 0 obj\n<< /Length 8 0 R /Filter [/ASCII85Decode /FlateDecode] /DecodeParms [null << /Predictor 2 "
      "/Colors 3 /BitsPerComponent 8 /Columns 2 >>] >>\nstream\r\n87cURD]i,\"Ebo80~>\r\nendstream\nendobj",
      "3 0 obj<< /Filter /LZWDecode /DecodeParms << /EarlyChange 0 >> /Length 5 >>stream\n\x80\x0b\x60\x50\x22"
      "\nendstream endobj",
  };
  n = 0;
  for (const char* o : objects) Write(dir / "objects" / ("built" + std::to_string(++n) + ".txt"), o);
  const char* type1 =
      "%!PS-AdobeFont-1.0: Seed 001.000\n/FontName /Seed def\n/Encoding 256 array\n0 1 255 {1 index exch "
      "/.notdef put} for\ndup 65 /A put\ndup 66 /B put\nreadonly def\ncurrentdict end\ncurrentfile eexec\n"
      "d9d66f633b846a989b9974b0179fc6cc445bc2c03103c68570a7b354a4a280ae6fbf7f9888e039ab60fcaf852eb4ce3afeb979d5ea70"
      "fde44a2ae5c8c0166c27bf9665eea11c7d2329c1a211dd26bb372be5822f5ea70d99eb578c7befd44cdf045a363056e5e1cc51525e"
      "a6fc061dcebb337208eff729802376a2801424f670\n"
      "0000000000000000000000000000000000000000000000000000000000000000\ncleartomark\n";
  Write(dir / "fonts" / "tounicode.txt", kToUnicode);
  Write(dir / "fonts" / "encoding.txt", kEncodingCMap);
  Write(dir / "fonts" / "type1.txt", type1);
  // A minimal CFF: header, a name INDEX, a Top DICT INDEX with CharStrings and an encoding, empty strings.
  const unsigned char cff[] = {1,   0,    4,    1,    0, 1, 1,    1,    4,    'S',  'e',  'e',
                               'd', 0,    1,    1,    1, 8, 0x8b, 0x8b, 0x8b, 0x8b, 0x05, 0x1d,
                               0,   0x10, 0x00, 0x11, 0, 0, 1,    1,    1,    2,    0x0e, 0x0e};
  Write(dir / "fonts" / "cff.bin", std::string(reinterpret_cast<const char*>(cff), sizeof cff));
  // Flate streams of every kind of block: stored, fixed and dynamic codes.
  std::string text;
  for (int i = 0; i < 400; ++i)
    text += "BT /F1 12 Tf 72 " + std::to_string(700 - i) + " Td (line " + std::to_string(i) + ") Tj ET\n";
  n = 0;
  for (const std::string& s : {text.substr(0, 40), text, std::string(3000, 'a')})
    Write(dir / "inflate" / ("built" + std::to_string(++n) + ".bin"), pagelore::Deflate(s));
  std::printf("seeds written to %s\n", dir.string().c_str());
  return 0;
}
