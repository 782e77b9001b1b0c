#include "filters/predictor.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace pagelore {
namespace {

std::string Pattern(size_t n, uint32_t seed) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245u + 12345u;
    // Smooth runs with noise, like image rows or cross-reference fields.
    s[i] = static_cast<char>((i * 7 + (seed >> 16) % 5) & 0xFF);
  }
  return s;
}

int PaethRef(int a, int b, int c) {
  int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
}

// The PNG encoder side: each row gets its type byte and filtered bytes.
std::string PNGEncode(const std::string& raw, size_t rowBytes, size_t bpp, const std::vector<int>& types) {
  std::string out;
  size_t rows = raw.size() / rowBytes;
  for (size_t k = 0; k < rows; ++k) {
    int type = types[k % types.size()];
    out += static_cast<char>(type);
    for (size_t i = 0; i < rowBytes; ++i) {
      auto at = [&](size_t r, size_t c) { return static_cast<int>(static_cast<uint8_t>(raw[r * rowBytes + c])); };
      int x = at(k, i), a = i >= bpp ? at(k, i - bpp) : 0, b = k ? at(k - 1, i) : 0;
      int c = (k && i >= bpp) ? at(k - 1, i - bpp) : 0;
      int pred = type == 1 ? a : type == 2 ? b : type == 3 ? (a + b) / 2 : type == 4 ? PaethRef(a, b, c) : 0;
      out += static_cast<char>((x - pred) & 0xFF);
    }
  }
  return out;
}

uint32_t GetBits(const std::string& s, size_t bit, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i, ++bit) v = (v << 1) | ((static_cast<uint8_t>(s[bit / 8]) >> (7 - bit % 8)) & 1u);
  return v;
}
void PutBits(std::string& s, size_t bit, int n, uint32_t v) {
  for (int i = n - 1; i >= 0; --i, ++bit) {
    uint8_t m = static_cast<uint8_t>(0x80u >> (bit % 8));
    s[bit / 8] = static_cast<char>(((v >> i) & 1u) ? (s[bit / 8] | m) : (s[bit / 8] & ~m));
  }
}

// The TIFF encoder side: each sample minus its left neighbour of the same component.
std::string TIFFEncode(const std::string& raw, size_t rowBytes, int colors, int bpc, int columns) {
  std::string out = raw;
  for (size_t r = 0; r + rowBytes <= raw.size(); r += rowBytes) {
    std::string row = raw.substr(r, rowBytes), enc = row;
    for (int j = colors; j < colors * columns; ++j) {
      uint32_t d = GetBits(row, size_t(j) * bpc, bpc) - GetBits(row, size_t(j - colors) * bpc, bpc);
      PutBits(enc, size_t(j) * bpc, bpc, d & ((1u << bpc) - 1));
    }
    out.replace(r, rowBytes, enc);
  }
  return out;
}

TEST(PNGPredictor, EveryRowTypeWithSubBytePixels) {
  // 3 colours of 4 bits, 10 columns: 15 bytes a row, 2 bytes a pixel.
  TPDFFlateParms p{12, 3, 4, 10};
  std::string raw = Pattern(15 * 12, 1);
  std::string enc = PNGEncode(raw, 15, 2, {0, 1, 2, 3, 4, 4, 3, 2, 1, 0, 2, 4});
  ASSERT_EQ(enc.size(), 16u * 12);
  EXPECT_EQ(InflateWithPredictor(Deflate(enc), p), raw);
  // The type byte decides, whatever PNG predictor value the dictionary names.
  for (int predictor : {10, 11, 13, 14, 15}) {
    p.Predictor = predictor;
    EXPECT_EQ(UndoPredictor(enc, p), raw) << predictor;
  }
}

TEST(PNGPredictor, WidePixelsAndCrossReferenceRows) {
  struct Case {
    TPDFFlateParms parms;
    size_t rowBytes, bpp;
  } cases[] = {
      {{12, 1, 8, 5}, 5, 1},  {{12, 3, 8, 7}, 21, 3}, {{12, 4, 16, 3}, 24, 8},
      {{15, 1, 1, 20}, 3, 1}, {{12, 1, 8, 1}, 1, 1},  {{12, 2, 2, 9}, 5, 1},
  };
  for (const Case& c : cases) {
    std::string raw = Pattern(c.rowBytes * 9, 7);
    std::string enc = PNGEncode(raw, c.rowBytes, c.bpp, {4, 3, 2, 1, 0});
    EXPECT_EQ(UndoPredictor(enc, c.parms), raw) << c.rowBytes;
  }
}

TEST(PNGPredictor, UnknownTypeAndShortLastRow) {
  TPDFFlateParms p{12, 1, 8, 4};
  // Type 7 is no filter: the row stays as it is.
  EXPECT_EQ(UndoPredictor(std::string("\x07\x01\x02\x03\x04", 5), p), std::string("\x01\x02\x03\x04", 4));
  // The last row lacks two bytes: they read as 0 and still take part in Up.
  std::string enc("\x00\x01\x02\x03\x04\x02\x01\x01", 8);
  EXPECT_EQ(UndoPredictor(enc, p), std::string("\x01\x02\x03\x04\x02\x03\x03\x04", 8));
}

TEST(TIFFPredictor, SampleWidthsAndManyComponents) {
  struct Case {
    int colors, bpc, columns;
  } cases[] = {{1, 8, 16}, {3, 8, 5},  {4, 8, 3},  {1, 1, 21}, {2, 2, 7}, {3, 4, 5},
               {1, 4, 3},  {2, 16, 4}, {12, 8, 3}, {11, 4, 2}, {3, 5, 6}, {1, 12, 5}};
  for (const Case& c : cases) {
    size_t rowBytes = (size_t(c.colors) * c.bpc * c.columns + 7) / 8;
    std::string raw = Pattern(rowBytes * 6, c.colors * 31 + c.bpc);
    // Padding bits at the end of each row are 0 in decoded data.
    size_t used = size_t(c.colors) * c.bpc * c.columns;
    for (size_t r = 0; r < 6; ++r)
      if (used % 8) PutBits(raw, r * rowBytes * 8 + used, int(rowBytes * 8 - used), 0);
    std::string enc = TIFFEncode(raw, rowBytes, c.colors, c.bpc, c.columns);
    TPDFFlateParms p{2, c.colors, c.bpc, c.columns};
    EXPECT_EQ(InflateWithPredictor(Deflate(enc), p), raw) << c.colors << "x" << c.bpc << "x" << c.columns;
  }
}

TEST(Predictors, PlainRowsArePaddedToWholeRows) {
  TPDFFlateParms p{5, 1, 8, 4};
  EXPECT_EQ(UndoPredictor("abcdef", p), std::string("abcdef\0\0", 8));
  p.Predictor = 2;  // TIFF pads the same way
  EXPECT_EQ(UndoPredictor(std::string("\x01\x01\x01\x01\x05", 5), p),
            std::string("\x01\x02\x03\x04\x05\x05\x05\x05", 8));
  p.Predictor = 1;
  EXPECT_EQ(InflateWithPredictor(Deflate("abcdef"), p), "abcdef");
}

TEST(Predictors, AbsurdParametersStayBounded) {
  const int32_t big = 2147483647;
  std::string data = Pattern(1000, 3);
  std::string enc = data;
  enc[0] = 2;
  const size_t pad = kMaxPredictorPadding;
  struct Case {
    TPDFFlateParms parms;
    size_t expected;
  } cases[] = {
      // One huge row: the zero padding after the data is bounded.
      {{12, 1, 8, big}, 999 + pad},
      {{2, 1, 8, big}, 1000 + pad},
      {{12, big, 8, 1}, 999 + pad},
      {{12, big, big, big}, 999 + pad},
      {{2, big, big, big}, 1000 + pad},
      {{12, 1, big, 1}, 999 + pad},
      // Rows of no bytes carry no data.
      {{12, 0, 8, 10}, 0},
      {{12, 1, 0, 10}, 0},
      {{2, 0, 8, 10}, 0},
      {{2, 1, 8, 0}, 0},
      {{12, -5, 8, 10}, 0},
      {{2, 3, 8, -1}, 0},
      // 64-bit samples: whole rows of 24 bytes.
      {{2, 1, 64, 3}, 1008},
      {{12, 1, 64, 3}, 960},
  };
  for (const Case& c : cases) {
    std::string out = UndoPredictor(enc, c.parms);
    EXPECT_EQ(out.size(), c.expected) << c.parms.Predictor << " " << c.parms.Colors << " " << c.parms.BitsPerComponent
                                      << " " << c.parms.Columns;
  }
  // The output limit holds as well.
  EXPECT_EQ(UndoPredictor(enc, {12, 1, 8, big}, 100).size(), 100u);
}

}  // namespace
}  // namespace pagelore
