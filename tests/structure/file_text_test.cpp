// The searches of a document's text find what the standard searches find,
// whether the text is held or read in pieces (whose stretches a match may
// straddle), with the bounds of a search honoured.
#include "structure/file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <string_view>

#include "support/pdf_builder.h"

namespace pagelore {
namespace {

// Text of few letters, so that partial matches abound, with whole keywords
// set at and around the places where a search's stretches meet.
std::string Haystack(size_t Size, uint32_t Seed) {
  std::mt19937 rng(Seed);
  std::string s(Size, 'a');
  for (char& c : s) c = "abt \n"[rng() % 5];
  for (size_t at : {size_t(0), size_t(7), size_t(256 << 10) - 3, size_t(256 << 10), size_t(512 << 10) - 1, Size - 7})
    if (at + 7 <= Size) s.replace(at, 7, "trailer");
  return s;
}

int64_t ExpectedRFind(std::string_view Hay, std::string_view Needle, int64_t Last, int64_t Floor) {
  const size_t f = Hay.rfind(Needle, static_cast<size_t>(Last));
  return f == std::string_view::npos || static_cast<int64_t>(f) < Floor ? TFileText::npos : static_cast<int64_t>(f);
}

TEST(FileText, SearchesFindWhatTheStandardSearchesFindHeldOrInPieces) {
  const std::string hay = Haystack(700000, 27);
  test::TTempFile file(hay);
  platform::TFileHandle h = platform::OpenFile(file.Path16(), platform::TFileAccess::Read, platform::TFileShare::Read);
  ASSERT_TRUE(h.Valid());
  TFileBytes held, pieces;
  std::string reason;
  ASSERT_TRUE(TFileBytes::Read(h, INT64_MAX, held, reason, /*CopyBelow=*/INT64_MAX)) << reason;
  ASSERT_TRUE(TFileBytes::Read(h, INT64_MAX, pieces, reason, /*CopyBelow=*/0)) << reason;
  platform::CloseFile(h);
  TFileText heldText, piecesText;
  heldText.Reset(&held, 0);
  piecesText.Reset(&pieces, 0);
  ASSERT_TRUE(heldText.Held());
  ASSERT_FALSE(piecesText.Held());
  std::mt19937 rng(5);
  const int64_t size = static_cast<int64_t>(hay.size());
  for (std::string_view needle : {"trailer", "t", "ab", "tt b", "bbbbbbbbbbbbbbbbbbbbbbbb", "zz"}) {
    for (int k = 0; k < 60; ++k) {
      // Bounds at the ends, past them, at the stretch edges and anywhere.
      const int64_t last = k == 0 ? INT64_MAX : k == 1 ? 0 : k == 2 ? (256 << 10) : static_cast<int64_t>(rng() % size);
      const int64_t floor = k % 3 == 0 ? 0 : static_cast<int64_t>(rng() % size);
      const int64_t want = ExpectedRFind(hay, needle, std::min<int64_t>(last, size), floor);
      EXPECT_EQ(heldText.RFind(needle, last, floor), want) << needle << " at or before " << last << " from " << floor;
      EXPECT_EQ(piecesText.RFind(needle, last, floor), want) << needle << " at or before " << last << " from " << floor;
      const int64_t from = k == 0 ? 0 : static_cast<int64_t>(rng() % size);
      const size_t f = hay.find(needle, static_cast<size_t>(from));
      const int64_t first = f == std::string::npos ? TFileText::npos : static_cast<int64_t>(f);
      EXPECT_EQ(heldText.Find(needle, from), first) << needle << " from " << from;
      EXPECT_EQ(piecesText.Find(needle, from), first) << needle << " from " << from;
    }
  }
}

}  // namespace
}  // namespace pagelore
