// The buffered writer of page text gives what appending piece by piece gives,
// wherever its buffer fills: escaped text, widened bytes and long pieces.
#include "funnel/unit_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace pagelore {
namespace {

std::u16string EscapedOneByOne(std::u16string_view Text) {
  std::u16string r;
  for (char16_t c : Text) {
    if (c == u'\r') {
      r += u' ';
    } else {
      if (c == u'"') r += u'\\';
      r += c;
    }
  }
  return r;
}

TEST(UnitWriter, PiecesAcrossTheBufferAreWrittenWhole) {
  std::mt19937 rng(7);
  const char16_t alphabet[] = {u'a', u'"', u'\r', u'\n', u'\\', u'\u00E9', u'\xD83D'};
  for (int round = 0; round < 200; ++round) {
    std::u16string written, expected;
    TUnitWriter out(written);
    for (int piece = 0; piece < 40; ++piece) {
      // Lengths from none to more than the buffer holds.
      const size_t n = rng() % 3 == 0 ? rng() % 9000 : rng() % 40;
      std::u16string text;
      for (size_t k = 0; k < n; ++k) text += alphabet[rng() % 7];
      std::string bytes;
      for (size_t k = 0; k < n % 300; ++k) bytes += static_cast<char>(rng() % 256);
      switch (rng() % 5) {
        case 0:
          out.Escaped(text);
          expected += EscapedOneByOne(text);
          break;
        case 1:
          out.Units(text);
          expected += text;
          break;
        case 2:
          out.Bytes(bytes);
          for (char c : bytes) expected += static_cast<char16_t>(static_cast<unsigned char>(c));
          break;
        case 3:
          out.Number(-709.51649, 4);
          expected += u"-709.5165";
          break;
        default: out.Unit(u','); expected += u',';
      }
    }
    out.Flush();
    ASSERT_EQ(written, expected) << "round " << round;
  }
}

// Every length of number text, kept or not, and met again, written or
// appended: the text is RecordNumberText's. Kept texts are found by their
// digits, so neighbours that share them or not, products on a half, values
// past the kept range and values that are not finite are among them.
TEST(UnitWriter, NumbersOfEveryLengthAreTheirRecordText) {
  std::vector<double> values;
  for (double v = 1; v < 1e30; v *= 10) values.insert(values.end(), {v, -v, v + 0.5, -(v + 0.0625)});
  values.insert(values.end(), {0.0, -0.0, 0.00015, -0.00001, 0.125, -0.375, 1.25, 0.00005, 2.5, 3.5, 1e8 + 0.125});
  values.insert(values.end(), {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(), 0x1p40 / 1e4, 0x1p40 / 1e2});
  for (double v : {12.34565, 612.0977, 0.99995, 0x1p40 / 1e4})
    values.insert(values.end(), {std::nextafter(v, 0.0), v, std::nextafter(v, 1e300), -std::nextafter(v, 0.0)});
  std::u16string written, expected, appended, memoed, twice;
  TUnitWriter out(written), throughMemos(memoed);
  // Two copies kept by the caller, each met with its own value again and with others.
  TUnitWriter::TNumberMemo memos[2];
  size_t turn = 0;
  for (int pass = 0; pass < 3; ++pass)
    for (double v : values)
      for (int decimals : {4, 2, 0, 9, 1}) {
        throughMemos.Number(v, decimals, memos[turn++ / 3 % 2]);
        throughMemos.Number(v, decimals, memos[turn / 3 % 2]);
        throughMemos.Unit(u';');
        // Written, or appended to text of one's own (the third pass appends first).
        if (pass < 2) out.Number(v, decimals);
        out.AppendNumber(v, decimals, appended);
        if (pass == 2) out.Number(v, decimals);
        appended += u';';
        out.Unit(u';');
        char text[kMaxRecordNumberText];
        const size_t n = RecordNumberText(v, decimals, text);
        std::u16string one;
        for (size_t k = 0; k < n; ++k) one += static_cast<char16_t>(static_cast<unsigned char>(text[k]));
        expected += one + u';';
        twice += one + one + u';';
      }
  out.Flush();
  throughMemos.Flush();
  EXPECT_EQ(written, expected);
  EXPECT_EQ(appended, expected);
  EXPECT_EQ(memoed, twice);
}

}  // namespace
}  // namespace pagelore
