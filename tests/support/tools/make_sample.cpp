// Writes samples/sample.pdf: two pages of text (the second in colour, on a
// smaller page), the document information and three bookmarks, one nested.
#include <cstdio>
#include <fstream>
#include <string>

#include "support/pdf_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pagelore_make_sample OUT.pdf\n");
    return 2;
  }
  using pagelore::test::TPdfBuilder;
  std::string first =
      "BT /F1 24 Tf 72 700 Td (Pagelore sample) Tj ET\n"
      "BT /F1 12 Tf 72 660 Td (This page was written by the test PDF builder.) Tj\n"
      "0 -16 Td (It has a title, three bookmarks and this text.) Tj\n"
      "0 -32 Td (Second section) Tj\n"
      "0 -16 Td (Text extraction turns these strings back into lines.) Tj ET\n";
  std::string second =
      "BT /F1 16 Tf 72 540 Td (Colours and quotes) Tj ET\n"
      "BT /F1 12 Tf 1 0 0 rg 72 510 Td (Red text says \"hello\".) Tj\n"
      "0 0 1 rg 0 -16 Td (Blue text) Tj ET\n";
  TPdfBuilder b = pagelore::test::SimpleDocument({first, second}, "/Outlines 9 0 R /PageMode /UseOutlines ");
  // Objects 1-7 are the catalog, page tree, font, then page and content of each page.
  // The second page is A5.
  b.Set(6,
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 420 595] /Resources << /Font << /F1 3 0 R >> >> "
        "/Contents 7 0 R >>");
  b.Set(8,
        "<< /Title (Pagelore sample) /Author (The Pagelore developers) /Producer (Pagelore test builder) "
        "/CreationDate (D:20261222120000Z) /ModDate (D:20261223093000+01'00') >>");
  b.Info = 8;
  b.Set(9, "<< /Type /Outlines /First 10 0 R /Last 11 0 R /Count 3 >>");
  b.Set(10, "<< /Title (Introduction) /Parent 9 0 R /Next 11 0 R /Dest [4 0 R /XYZ 72 720 0] >>");
  b.Set(11,
        "<< /Title (Second section) /Parent 9 0 R /Prev 10 0 R /First 12 0 R /Last 12 0 R /Count 1 "
        "/Dest [4 0 R /XYZ 72 620 0] >>");
  b.Set(12, "<< /Title (Colours and\\nquotes) /Parent 11 0 R /Dest [6 0 R /XYZ 72 560 0] >>");
  std::ofstream(argv[1], std::ios::binary) << b.Build();
  return 0;
}
