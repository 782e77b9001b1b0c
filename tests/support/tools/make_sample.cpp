// Writes samples/sample.pdf: one page of text, a title and two bookmarks.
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
  std::string content =
      "BT /F1 24 Tf 72 700 Td (Pagelore sample) Tj ET\n"
      "BT /F1 12 Tf 72 660 Td (This page was written by the test PDF builder.) Tj\n"
      "0 -16 Td (It has a title, two bookmarks and this text.) Tj\n"
      "0 -32 Td (Second section) Tj\n"
      "0 -16 Td (Text extraction turns these strings back into lines.) Tj ET\n";
  TPdfBuilder b = pagelore::test::SimpleDocument({content}, "/Outlines 7 0 R /PageMode /UseOutlines ");
  // Objects 1-5 are the catalog, page tree, font, page and content.
  b.Set(6, "<< /Title (Pagelore sample) /Author (The Pagelore developers) /Producer (Pagelore test builder) "
           "/CreationDate (D:20261222120000Z) >>");
  b.Info = 6;
  b.Set(7, "<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 2 >>");
  b.Set(8, "<< /Title (Introduction) /Parent 7 0 R /Next 9 0 R /Dest [4 0 R /XYZ 72 720 0] >>");
  b.Set(9, "<< /Title (Second section) /Parent 7 0 R /Prev 8 0 R /Dest [4 0 R /XYZ 72 620 0] >>");
  std::ofstream(argv[1], std::ios::binary) << b.Build();
  return 0;
}
