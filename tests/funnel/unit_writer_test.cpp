// The buffered writer of page text gives what appending piece by piece gives,
// wherever its buffer fills: escaped text, widened bytes and long pieces.
#include "funnel/unit_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "output.h"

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

// UTF-8 text written across the buffer's end, with long plain runs, is the
// escaped UTF-16 text converted as the tool converts it.
TEST(UnitWriter, Utf8EscapedTextIsTheConvertedEscapedText) {
  std::mt19937 rng(8);
  const char16_t specials[] = {u'"', u'\r',  u'\n',  u'\f',  u'\\',  u'\t',  0x7F, 0x80,
                               0xE9, 0x20AC, 0xFB01, 0xD83D, 0xDE00, 0xFFFF, 0};
  for (bool formFeeds : {false, true})
    for (int round = 0; round < 300; ++round) {
      std::string written;
      std::u16string escaped;
      TUtf8Writer out(written, TUtf8RecordForm{false, formFeeds});
      for (int piece = 0; piece < 30; ++piece) {
        const size_t n = rng() % 4 == 0 ? rng() % 3000 : rng() % 40;
        // Now and then whole words of printable ASCII, the common case.
        const unsigned rarity = round % 2 == 0 ? 5 : 80;
        std::u16string text;
        for (size_t k = 0; k < n; ++k)
          text +=
              rng() % rarity == 0 ? specials[rng() % std::size(specials)] : static_cast<char16_t>(u' ' + rng() % 95);
        out.Escaped(text);
        escaped += EscapedOneByOne(text);
        out.Unit(u',');
        escaped += u',';
      }
      out.Flush();
      std::string expected = cli::Utf8WithEol(escaped, cli::TEol::Dos);
      if (formFeeds) std::replace(expected.begin(), expected.end(), '\f', ' ');
      ASSERT_EQ(written, expected) << "round " << round;
    }
}

std::string RecordText(double V, int Decimals) {
  char text[kMaxRecordNumberText];
  return std::string(text, RecordNumberText(V, Decimals, text));
}

template <class TUnit>
std::string Narrow(const std::basic_string<TUnit>& Text) {
  return std::string(Text.begin(), Text.end());
}

// The four-decimal text worked out in one word is WriteFixedPoint's, for
// every magnitude below 10^5 and for random ones up to 10^8, either sign.
TEST(UnitWriter, SmallFourDecimalTextIsTheFixedPointText) {
  std::mt19937 rng(27);
  auto check = [](uint32_t m) {
    for (bool negative : {false, true}) {
      char fast[16], slow[FixedPointRoom(4)];
      const std::string a(fast, WriteSmallFixed4(negative, m, fast));
      const std::string b(slow, WriteFixedPoint(negative, m, 4, slow));
      if (a != b) return ::testing::AssertionFailure() << m << (negative ? " negative: " : ": ") << a << " / " << b;
    }
    return ::testing::AssertionSuccess();
  };
  for (uint32_t m = 0; m < 100000; ++m) ASSERT_TRUE(check(m));
  for (uint32_t m : {99999999u, 99990000u, 10000000u, 10000001u, 12340000u, 99999u, 100000u}) ASSERT_TRUE(check(m));
  for (int i = 0; i < 1000000; ++i) ASSERT_TRUE(check(rng() % 100000000u));
}

// Record numbers written by both writers, with and without a caller's copy,
// are RecordNumberText's, character for character, over random doubles of
// every scale (so, past the quick ranges too), products on a half, the edges
// of the quick four-decimal range, tiny, huge and special values.
TEST(UnitWriter, RandomNumbersAreTheirRecordTextInBothUnits) {
  std::mt19937_64 rng(2027);
  std::vector<double> values = {0.0,
                                -0.0,
                                0.00004,
                                -0.00004,
                                0.00005,
                                -0.00005,
                                0.00015,
                                0.03125,
                                -0.03125,
                                2.5,
                                9999.99994,
                                9999.99995,
                                9999.99996,
                                -9999.99996,
                                10000,
                                0x1p40 / 1e4,
                                5e-324,
                                -5e-324,
                                2.2250738585072014e-308,
                                1e300,
                                -1e300,
                                std::numeric_limits<double>::max(),
                                std::numeric_limits<double>::quiet_NaN(),
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
  std::uniform_real_distribution<double> unit(-1, 1);
  std::uniform_int_distribution<int> scale(-12, 14);
  for (int i = 0; i < 200000; ++i) {
    const double v = unit(rng) * std::pow(10.0, scale(rng));
    values.push_back(v);
    // Halves of the last decimal and their neighbours.
    const double half = (std::floor(v * 1e4) + 0.5) / 1e4;
    values.insert(values.end(), {half, std::nextafter(half, 0.0), std::nextafter(half, 1e300)});
  }
  for (int i = 0; i < 20000; ++i) values.push_back(std::bit_cast<double>(rng()));  // any bits at all
  for (int decimals : {4, 2}) {
    std::u16string wide, wideMemo;
    std::string narrow, narrowMemo, expected;
    TUnitWriter w(wide), wm(wideMemo);
    TUtf8Writer n(narrow), nm(narrowMemo);
    TUnitWriter::TNumberMemo wideMemos[2];
    TUtf8Writer::TNumberMemo narrowMemos[2];
    for (size_t i = 0; i < values.size(); ++i) {
      const double v = values[i];
      w.Number(v, decimals);
      n.Number(v, decimals);
      // Each value twice through a copy that held another value before.
      for (int k = 0; k < 2; ++k) {
        wm.Number(v, decimals, wideMemos[(i + k) % 2]);
        nm.Number(v, decimals, narrowMemos[(i + k) % 2]);
      }
      for (auto* out : {&w, &wm}) out->Unit(u';');
      for (auto* out : {&n, &nm}) out->Unit(u';');
      const std::string one = RecordText(v, decimals);
      expected += one + ';';
    }
    w.Flush(), wm.Flush(), n.Flush(), nm.Flush();
    EXPECT_EQ(Narrow(wide), expected) << decimals;
    EXPECT_EQ(narrow, expected) << decimals;
    // Twice each: compared piece by piece.
    std::string twice;
    for (size_t at = 0; at < expected.size();) {
      const size_t end = expected.find(';', at);
      const std::string one = expected.substr(at, end - at);
      twice += one + one + ';';
      at = end + 1;
    }
    EXPECT_EQ(Narrow(wideMemo), twice) << decimals;
    EXPECT_EQ(narrowMemo, twice) << decimals;
  }
}

}  // namespace
}  // namespace pagelore
