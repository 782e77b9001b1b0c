#include "filters/lzw.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "filters/predictor.h"

namespace pagelore {
namespace {

struct BitWriter {
  std::string Out;
  uint64_t Acc = 0;
  int Bits = 0;
  void Put(uint32_t Code, int Width) {
    Acc = (Acc << Width) | Code;
    Bits += Width;
    while (Bits >= 8) {
      Out += static_cast<char>((Acc >> (Bits - 8)) & 0xFF);
      Bits -= 8;
    }
  }
  std::string Finish() {
    if (Bits) Out += static_cast<char>((Acc << (8 - Bits)) & 0xFF);
    Bits = 0;
    return Out;
  }
};

// A plain encoder: clear code first, a clear whenever the table fills, the
// code width growing one code early (or not) as the decoder expects.
std::string LZWEncode(std::string_view In, bool Early, bool WithEnd = true) {
  BitWriter w;
  std::map<std::string, int> dict;
  int width = 9, next = 258;
  auto code = [&](const std::string& s) { return s.size() == 1 ? static_cast<uint8_t>(s[0]) : dict.at(s); };
  auto grow = [&] {
    if (width < 12 && next == (1 << width) + (Early ? 0 : 1)) ++width;
  };
  w.Put(256, 9);
  std::string cur;
  for (char c : In) {
    std::string t = cur + c;
    if (cur.empty() || dict.count(t)) {
      cur = t;
      continue;
    }
    w.Put(code(cur), width);
    dict[t] = next++;
    grow();
    if (next == 4094) {
      w.Put(256, width);
      dict.clear();
      next = 258;
      width = 9;
    }
    cur = std::string(1, c);
  }
  if (!cur.empty()) {
    w.Put(code(cur), width);
    ++next;
    grow();
  }
  if (WithEnd) w.Put(257, width);
  return w.Finish();
}

std::string Text(size_t n, uint32_t seed) {
  static const char* words[] = {"stream", "endobj", "Tj", "BT", "ET", "0 0 1 rg", "(Hello)", "Td", "\n", " "};
  std::mt19937 rng(seed);
  std::string s;
  while (s.size() < n) s += words[rng() % 10];
  s.resize(n);
  return s;
}

std::string Decode(std::string_view Bytes, TPDFLZWParms Parms = {}, size_t Max = kMaxDecodedStreamSize) {
  TPDFLZWDecompressor d;
  return d.Decode(Bytes, Parms, Max);
}

TEST(LZW, KnownSequence) {
  const std::string in("\x80\x0B\x60\x50\x22\x0C\x0C\x85\x01", 9);
  EXPECT_EQ(Decode(in), "-----A---B");
  // Without the end code the last whole code still counts, and the padding
  // bits of the last byte make no further code.
  EXPECT_EQ(Decode(in.substr(0, 8)), "-----A---B");
  EXPECT_EQ(Decode(in.substr(0, 7)), "-----A---");
  EXPECT_EQ(Decode(""), "");
}

TEST(LZW, RoundTripsAcrossWidthChangesAndClears) {
  for (bool early : {true, false}) {
    for (size_t n : {size_t(1), size_t(600), size_t(5000), size_t(300'000)}) {
      std::string text = Text(n, static_cast<uint32_t>(n));
      TPDFLZWParms p;
      p.EarlyChange = early ? 1 : 0;
      EXPECT_TRUE(Decode(LZWEncode(text, early), p) == text) << early << " " << n;
    }
    // Random bytes fill the table fastest and need every code width.
    std::mt19937 rng(5);
    std::string noise(100'000, '\0');
    for (char& c : noise) c = static_cast<char>(rng());
    TPDFLZWParms p;
    p.EarlyChange = early ? 1 : 0;
    EXPECT_TRUE(Decode(LZWEncode(noise, early), p) == noise) << early;
    EXPECT_TRUE(Decode(LZWEncode(noise, early, false), p) == noise) << early;
  }
  // Any value other than 1 means late change.
  TPDFLZWParms p;
  p.EarlyChange = 2;
  std::string text = Text(50'000, 9);
  EXPECT_TRUE(Decode(LZWEncode(text, false), p) == text);
}

// The decoder as a table of byte strings fed one code at a time; entries are
// copied by value, which the node table must reproduce on any code sequence.
class ReferenceLZW {
 public:
  ReferenceLZW(bool Early, size_t Max) : Early_(Early), Max_(Max), Change_(Early ? 510 : 511) {
    for (int i = 0; i < 256; ++i) Table_[i] = std::string(1, static_cast<char>(i));
  }
  int Width() const { return static_cast<int>(Size_); }
  uint32_t Next() const { return Next_; }
  bool Done() const { return Done_; }
  std::string Output() const { return Out_.substr(0, Max_); }

  void Feed(uint32_t Code) {
    if (Done_) return;
    if (State_ == 0 && Code == 256) {
      State_ = 1;
      return;
    }
    if (Code == 257) {
      Done_ = true;
      return;
    }
    if (State_ < 2) {
      Out_ += Table_[Code];
      State_ = 2;
    } else if (Code == 256) {
      Size_ = 9;
      Change_ = Early_ ? 510 : 511;
      Next_ = 257;
      return;
    } else if (Code < Next_) {
      std::string e = Table_[Code];
      Out_ += e;
      if (!e.empty()) Add(Table_[Prev_] + e[0]);
    } else {
      std::string x = Table_[Prev_].empty() ? std::string() : Table_[Prev_] + Table_[Prev_][0];
      Out_ += x;
      Add(x);
    }
    Prev_ = Code;
    if (Out_.size() >= Max_) Done_ = true;
  }

 private:
  void Add(std::string E) {
    Table_[Next_] = std::move(E);
    if (Next_ == Change_ && Size_ < 12) {
      ++Size_;
      Change_ = (1u << Size_) - (Early_ ? 2 : 1);
    }
    if (Next_ < 4095) ++Next_;
  }
  bool Early_;
  size_t Max_;
  uint32_t Change_;
  uint32_t Size_ = 9, Next_ = 258, Prev_ = 0;
  int State_ = 0;
  bool Done_ = false;
  std::vector<std::string> Table_ = std::vector<std::string>(4096);
  std::string Out_;
};

TEST(LZW, MatchesByteStringTableOnHostileCodes) {
  // Codes that read stale slots after clears, run into the table's last slot
  // (overwritten again and again) and name empty entries. The compaction of
  // unreachable nodes runs many times over the long sequences.
  std::mt19937 rng(11);
  for (int round = 0; round < 24; ++round) {
    bool early = round % 2 == 0;
    size_t count = round < 20 ? 1000 + rng() % 8000 : 200'000;
    size_t max = round % 3 == 0 ? 5000 : 4'000'000;
    ReferenceLZW ref(early, max);
    BitWriter w;
    for (size_t i = 0; i < count && !ref.Done(); ++i) {
      uint32_t mask = (1u << ref.Width()) - 1, r = rng() % 100, c;
      if (r < 2)
        c = 256;
      else if (r < 40)
        c = rng() % 256;
      else if (r < 75)
        c = ref.Next() - 3 + rng() % 5;
      else if (r < 80)
        c = 4095;
      else
        c = 258 + rng() % 3838;
      c &= mask;
      if (c == 257) c = 258;
      w.Put(c, ref.Width());
      ref.Feed(c);
    }
    TPDFLZWParms p;
    p.EarlyChange = early ? 1 : 0;
    EXPECT_TRUE(Decode(w.Finish(), p, max) == ref.Output()) << round;
  }
}

// Clear, a stale code, a byte: each round lengthens slot 258 by one byte
// while emitting three, a pattern that costs a copying decoder quadratic time.
std::string Lengthener(size_t Rounds, bool ReadBack) {
  BitWriter w;
  for (size_t i = 0; i < Rounds; ++i) {
    w.Put(256, 9);
    w.Put(258, 9);
    w.Put('A', 9);
  }
  if (ReadBack)
    for (int i = 0; i < 200; ++i) w.Put(258, 9);
  return w.Finish();
}

TEST(LZW, GrowingEntriesStayBounded) {
  ReferenceLZW ref(true, 1'000'000);
  std::string bytes = Lengthener(3000, true);
  for (size_t i = 0; i < 3000; ++i) {
    ref.Feed(256);
    ref.Feed(258);
    ref.Feed('A');
  }
  for (int i = 0; i < 200; ++i) ref.Feed(258);
  EXPECT_TRUE(Decode(bytes, {}, 1'000'000) == ref.Output());

  // Reading the long entry back fills the output limit exactly.
  EXPECT_EQ(Decode(Lengthener(200'000, true), {}, 3'000'000).size(), 3'000'000u);
  // So many reachable entries that decoding gives up, keeping its output.
  std::string out = Decode(Lengthener(1'500'000, true));
  EXPECT_GT(out.size(), 2'000'000u);
  EXPECT_LT(out.size(), 4'500'000u);
}

TEST(LZW, Predictors) {
  // TIFF differencing on RGB rows of 4 pixels; a partial last row stays as is.
  std::string raw;
  for (int i = 0; i < 12 * 5; ++i) raw += static_cast<char>(i * 37 % 251);
  std::string enc = raw;
  for (int r = 0; r < 5; ++r)
    for (int i = 11; i >= 3; --i) enc[r * 12 + i] = static_cast<char>(enc[r * 12 + i] - enc[r * 12 + i - 3]);
  enc += "xyz";
  TPDFLZWParms p{2, 3, 8, 4, 1};
  EXPECT_EQ(Decode(LZWEncode(enc, true), p), raw + "xyz");
  // PNG rows are undone as for Flate.
  TPDFLZWParms png{12, 1, 8, 3, 1};
  std::string rows("\x02\x01\x02\x03\x02\x01\x01\x01\x02\x05\x05\x05", 12);
  EXPECT_EQ(Decode(LZWEncode(rows, true), png), std::string("\x01\x02\x03\x02\x03\x04\x07\x08\x09", 9));
  // Other predictor values leave the data alone.
  TPDFLZWParms other{5, 1, 8, 4, 1};
  EXPECT_EQ(Decode(LZWEncode("abcdef", true), other), "abcdef");
  // Absurd row sizes do nothing.
  TPDFLZWParms absurd{2, 2147483647, 16, 2147483647, 1};
  EXPECT_EQ(Decode(LZWEncode("abcdef", true), absurd), "abcdef");
}

}  // namespace
}  // namespace pagelore
