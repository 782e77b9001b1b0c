// A file read in pieces (through positioned reads, as large files are) gives
// exactly what the same file held in memory gives: the object reader, the
// stream-end search, the cross-reference reader and the recovery scan read
// the same bytes either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "exports/bookmark_tree.h"
#include "platform/unicode.h"
#include "support/corpus.h"
#include "support/pdf_builder.h"

namespace pagelore {
namespace {

using test::TPdfBuilder;

// Everything a host can ask of a file, one answer a request: page count and
// repairs, pages in the given modes (the first two and the last of a long
// file), every information kind and the bookmark listing.
std::vector<std::u16string> Everything(const std::u16string& Path, const std::string& Password, int64_t CopyBelow,
                                       const std::vector<int>& Modes) {
  TEngine e;
  e.CopyFilesBelow = CopyBelow;
  if (e.LoadFromFile(Path, Utf8ToUtf16(Password)) != 1)
    return {u"not loaded " + Utf8ToUtf16(std::to_string(e.LastErrorCode))};
  std::vector<std::u16string> all = {u"pages " + Utf8ToUtf16(std::to_string(e.PageCount()))};
  for (const std::string& r : e.Repairs()) all.push_back(u"repaired " + Utf8ToUtf16(r));
  std::u16string text;
  for (int32_t page = 1; page <= e.PageCount(); page = page == 2 ? std::max(3, e.PageCount()) : page + 1) {
    for (int mode : Modes) {
      e.SelectPage(page);
      e.GetPageText(mode, text);
      all.push_back(text + Utf8ToUtf16(e.PageFailure));
    }
  }
  for (int kind = 0; kind <= 8; ++kind) {
    e.GetDocumentInfo(kind, text);
    all.push_back(text);
  }
  TBookmarkTree(e).BuildListing(text);
  all.push_back(text);
  return all;
}

// The first answer that differs, or empty.
std::string FirstDifference(const std::vector<std::u16string>& Held, const std::vector<std::u16string>& Pieces) {
  for (size_t i = 0; i < std::max(Held.size(), Pieces.size()); ++i) {
    const std::u16string a = i < Held.size() ? Held[i] : u"(none)", b = i < Pieces.size() ? Pieces[i] : u"(none)";
    if (a != b)
      return "answer " + std::to_string(i) + ": held \"" + Utf16ToUtf8(a.substr(0, 300)) + "\", in pieces \"" +
             Utf16ToUtf8(b.substr(0, 300)) + "\"";
  }
  return {};
}

void ExpectSameInPieces(const std::string& Pdf, const std::string& What) {
  test::TTempFile file(Pdf);
  const std::vector<int> modes = {0, 2, 3, 8};
  EXPECT_EQ(
      FirstDifference(Everything(file.Path16(), "", kCopyFilesBelow, modes), Everything(file.Path16(), "", 0, modes)),
      "")
      << What;
}

// A page that reaches objects larger than a first piece (its page tree's
// /Kids, a form whose dictionary is long, an image of 300 KB), a /Length kept
// in an object of its own, streams whose end must be searched for.
TPdfBuilder LargeObjects() {
  TPdfBuilder b;
  const int catalog = b.Reserve(), pages = b.Reserve(), page = b.Reserve();
  const int font = b.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  const int image = b.AddStream(
      "/Type /XObject /Subtype /Image /Width 100 /Height 1000 /BitsPerComponent 8 "
      "/ColorSpace /DeviceGray",
      std::string(100000, 'I'));
  const int form = b.AddStream("/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Note (" + std::string(9000, 'n') +
                                   ") /Resources << /Font << /F1 " + std::to_string(font) + " 0 R >> >>",
                               "BT /F1 10 Tf 72 500 Td (In the form) Tj ET");
  const int length = b.Add("45          \n\n\n    ");
  const std::string shown = "BT /F1 12 Tf 72 700 Td (Length elsewhere) Tj ET";
  const int first = b.Add("<< /Length " + std::to_string(length) + " 0 R >>\nstream\n" + shown + "\nendstream");
  const int wrong = b.Add("<< /Length 3 >>\nstream\nBT /F1 12 Tf 72 650 Td (Wrong length) Tj ET\nendstream");
  const int none =
      b.Add("<< >>\nstream\n" + std::string(70000, ' ') + "BT /F1 12 Tf 72 600 Td (No length) Tj ET\nendstream");
  const int draw = b.AddStream("", "q 100 0 0 100 72 72 cm /Im1 Do Q /Fm1 Do");
  b.Set(page, "<< /Type /Page /Parent " + std::to_string(pages) + " 0 R /MediaBox [0 0 612 792] /Resources << " +
                  "/Font << /F1 " + std::to_string(font) + " 0 R >> /XObject << /Im1 " + std::to_string(image) +
                  " 0 R /Fm1 " + std::to_string(form) + " 0 R >> >> /Contents [" + std::to_string(first) + " 0 R " +
                  std::to_string(wrong) + " 0 R " + std::to_string(none) + " 0 R " + std::to_string(draw) + " 0 R] >>");
  std::string kids;
  for (int i = 0; i < 700; ++i) kids += std::to_string(page) + " 0 R ";
  b.Set(pages, "<< /Type /Pages /Count 700 /Kids [" + kids + "] >>");
  b.Set(catalog, "<< /Type /Catalog /Pages " + std::to_string(pages) + " 0 R >>");
  b.Root = catalog;
  return b;
}

TEST(FilePieces, BuiltFilesReadAsHeld) {
  const std::vector<std::string> pages = {"BT /F1 12 Tf 72 700 Td (First page) Tj ET",
                                          "BT /F1 9 Tf 72 600 Td (Second) Tj ET"};
  {
    TPdfBuilder b = LargeObjects();
    ExpectSameInPieces(b.Build(), "large objects");
    ExpectSameInPieces(std::string(5000, 'J') + b.Build(), "junk before the header");
    b.XRef = TPdfBuilder::TXRef::Stream;
    b.CompressXRefStream = true;
    ExpectSameInPieces(b.Build(), "a cross-reference stream");
  }
  {
    // Cut short: no cross-reference table, the objects found by the scan.
    TPdfBuilder b = test::SimpleDocument(pages);
    b.AddStream("/Padding true", std::string(3 << 20, 'p'));
    const std::string pdf = b.Build();
    ExpectSameInPieces(pdf.substr(0, pdf.size() - 200), "recovered");
    // No header, an object first: offsets count from a line end before it.
    ExpectSameInPieces(pdf.substr(pdf.find("1 0 obj")), "no header");
  }
}

// The check that every table offset shows an object header reads a file in
// pieces a long stretch at a time: a header cut by a stretch's end is read
// whole, and a lie anywhere, there too, sends the file to recovery.
TEST(FilePieces, EveryOffsetIsCheckedAcrossStretches) {
  std::string text = "%PDF-1.4\n";
  std::vector<long> offsets;
  auto add = [&](const std::string& body) {
    offsets.push_back(static_cast<long>(text.size()));
    text += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
  };
  add("<< /Type /Catalog /Pages 2 0 R >>");
  add("<< /Type /Pages /Count 1 /Kids [3 0 R] >>");
  add("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>");
  const std::string shown = "BT /F1 12 Tf 72 300 Td (Checked) Tj ET";
  add("<< /Length " + std::to_string(shown.size()) + " >>\nstream\n" + shown + "\nendstream");
  add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // The first stretch starts a byte before object 1; the header of the object
  // after the padding straddles its end.
  const long edge = offsets[0] - 1 + (long(256) << 10);
  while (static_cast<long>(text.size()) < edge - 400) add("(" + std::string(150, 'a') + ")");
  const size_t straddling = offsets.size() + 1;  // index of the object after the padding
  const std::string head = std::to_string(offsets.size() + 1) + " 0 obj\n";
  const long pad = edge - 6 - static_cast<long>(text.size() + head.size() + 8);
  add("(" + std::string(static_cast<size_t>(pad - 2), 'p') + ")");
  for (int i = 0; i < 50; ++i) add("(" + std::string(150, 'b') + ")");
  ASSERT_LT(offsets[straddling] - 1, edge);
  ASSERT_GT(offsets[straddling] + 15, edge);
  auto file = [&](size_t Lying) {
    std::string f = text;
    const long at = static_cast<long>(f.size());
    char entry[24];
    f += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t i = 0; i < offsets.size(); ++i) {
      std::snprintf(entry, sizeof entry, "%010ld 00000 n \n", offsets[i] + (i == Lying ? 12 : 0));
      f += entry;
    }
    return f + "trailer\n<< /Size " + std::to_string(offsets.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(at) + "\n%%EOF\n";
  };
  const std::vector<int> modes = {0};
  for (size_t lying : {SIZE_MAX, size_t(0), straddling - 1, straddling, straddling + 1, offsets.size() - 1}) {
    test::TTempFile f(file(lying));
    const auto held = Everything(f.Path16(), "", kCopyFilesBelow, modes);
    const auto pieces = Everything(f.Path16(), "", 0, modes);
    EXPECT_EQ(FirstDifference(held, pieces), "") << "entry " << lying;
    const bool repaired = std::find(pieces.begin(), pieces.end(), u"repaired cross-reference table") != pieces.end();
    EXPECT_EQ(repaired, lying != SIZE_MAX) << "entry " << lying;
  }
}

TEST(FilePieces, SharedFilesReadAsHeld) {
  const auto& files = test::CorpusFiles();
  if (files.empty()) GTEST_SKIP() << "the shared corpus is not here";
  for (const test::TCorpusFile& f : files) {
    const std::u16string path = Utf8ToUtf16(f.Path.string());
    const std::vector<int> modes = {0, 3};
    EXPECT_EQ(FirstDifference(Everything(path, f.UserPassword, kCopyFilesBelow, modes),
                              Everything(path, f.UserPassword, 0, modes)),
              "")
        << f.Path;
  }
}

}  // namespace
}  // namespace pagelore
