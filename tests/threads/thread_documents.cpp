#include "threads/thread_documents.h"

#include <filesystem>

#include "support/corpus.h"

namespace pagelore::test {

std::string OutlinedTextDocument() {
  std::vector<std::string> pages;
  for (int i = 1; i <= 3; ++i)
    pages.push_back("BT /F1 12 Tf 72 720 Td (Page " + std::to_string(i) +
                    " first line) Tj 0 -14 Td [(Kern) -300 (ed words) 120 (here)] TJ 0.5 0 0 rg 0 -14 Td "
                    "(Red \\(quoted\\) \"text\") Tj 1 0 0 1 300 500 Tm 0 0 1 rg (Elsewhere) Tj ET");
  TPdfBuilder b = SimpleDocument(pages);
  // Pages are objects 4, 6 and 8.
  int root = b.Reserve(), intro = b.Reserve(), detail = b.Reserve(), end = b.Reserve();
  auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
  b.Set(root, "<< /Type /Outlines /First " + ref(intro) + " /Last " + ref(end) + " /Count 3 >>");
  b.Set(intro, "<< /Title (Intro) /Parent " + ref(root) + " /Next " + ref(end) + " /First " + ref(detail) + " /Last " +
                   ref(detail) + " /Dest [4 0 R /Fit] >>");
  b.Set(detail, "<< /Title (Detail) /Parent " + ref(intro) + " /Dest [6 0 R /XYZ 0 792 0] >>");
  b.Set(end, "<< /Title <FEFF0045006E0064> /Parent " + ref(root) + " /Prev " + ref(intro) + " /Dest [2 /Fit] >>");
  b.Set(1, "<< /Type /Catalog /Pages 2 0 R /Outlines " + ref(root) + " >>");
  b.Info = b.Add("<< /Title (Threads) /Author (Pagelore tests) /CreationDate (D:20240102030405+01'00') >>");
  return b.Build();
}

std::string PredefinedCMapDocument() {
  TPdfBuilder b;
  int catalog = b.Reserve(), pages = b.Reserve(), page = b.Reserve();
  auto ref = [](int n) { return std::to_string(n) + " 0 R"; };
  auto cidFont = [&](const std::string& base, const std::string& encoding, const std::string& ordering) {
    int descriptor = b.Add("<< /Type /FontDescriptor /FontName /" + base +
                           " /Flags 6 /FontBBox [-123 -257 1001 910] /ItalicAngle 0 /Ascent 723 /Descent -241 "
                           "/CapHeight 709 /StemV 69 >>");
    int descendant = b.Add("<< /Type /Font /Subtype /CIDFontType0 /BaseFont /" + base +
                           " /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
                           ") /Supplement 2 >> /FontDescriptor " + ref(descriptor) + " /DW 1000 >>");
    return b.Add("<< /Type /Font /Subtype /Type0 /BaseFont /" + base + " /Encoding /" + encoding +
                 " /DescendantFonts [" + ref(descendant) + "] >>");
  };
  int japanese = cidFont("HeiseiMin-W3", "UniJIS-UCS2-H", "Japan1");
  int chinese = cidFont("STSong-Light", "UniGB-UCS2-H", "GB1");
  int helvetica = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  int content = b.AddStream("",
                            "BT /H 10 Tf 72 740 Td (Standard font \\050metrics\\051 and names) Tj /J 14 Tf 0 -40 Td "
                            "<3042304430463048304A> Tj 0 -20 Td <65E5672C8A9E> Tj "
                            "/C 14 Tf 0 -20 Td <4E2D658753F7> Tj 0 -20 Td [<4F60> -500 <597D>] TJ ET");
  b.Set(page, "<< /Type /Page /Parent " + ref(pages) + " /MediaBox [0 0 612 792] /Resources << /Font << /J " +
                  ref(japanese) + " /C " + ref(chinese) + " /H " + ref(helvetica) + " >> >> /Contents " + ref(content) +
                  " >>");
  b.Set(pages, "<< /Type /Pages /Count 1 /Kids [" + ref(page) + "] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + ref(pages) + " >>");
  b.Root = catalog;
  return b.Build();
}

TThreadDocuments::TThreadDocuments() {
  for (auto [name, bytes] :
       {std::pair{"predefined CMaps", PredefinedCMapDocument()}, std::pair{"outlined text", OutlinedTextDocument()}}) {
    Files_.push_back(std::make_unique<TTempFile>(bytes));
    Documents_.push_back({name, Files_.back()->Path(), ""});
  }
  // Embedded font programs of each kind, legacy and vertical CMaps, AES.
  const char* wanted[] = {
      "cjk/cjk_predefined_ucs2_cmaps_reportlab.pdf", "cjk/cjk_predefined_multibyte_cmaps_reportlab.pdf",
      "cjk/cjk_vertical_cmaps_reportlab.pdf",        "fonts/truetype_kerning_ligatures_cairo.pdf",
      "fonts/type1_embedded_custom_encoding_gs.pdf", "fonts/type1c_embedded_gs.pdf",
      "fonts/standard14_outline_info.pdf",           "encrypted/aes256_r6.pdf"};
  for (const TCorpusFile& f : CorpusFiles())
    for (const char* w : wanted)
      if (f.Path.generic_string().ends_with(std::string("corpus/") + w))
        Documents_.push_back({w, f.Path.string(), f.UserPassword});
}

}  // namespace pagelore::test
