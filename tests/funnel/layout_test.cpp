// Mode 7 layout on captured blocks: rows and empty lines, columns and the
// gaps between blocks of a line, which blocks seed lines and which join them.
#include "funnel/layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "funnel/text_funnel.h"
#include "platform/unicode.h"

namespace pagelore {
namespace {

const TPDFTextColor kBlack{"#000000"};

// A funnel for a 612 x 792 page.
struct TPage {
  TPDFTextFunnel F;
  TPage() {
    F.PageWidth = 612;
    F.PageHeight = 792;
    F.DisregardFont = F.DisregardColour = F.DisregardBlocks = true;
  }
  // Text with its baseline at y (user space), Height points tall, 6 points a
  // character; it never joins an earlier block.
  void Add(double X, double Y, std::u16string Text, double Height = 10, bool Vertical = false, double Advance = 6) {
    std::vector<double> pos;
    for (size_t i = 0; i < Text.size(); ++i) pos.push_back(double(i) * Advance);
    F.SetMergeAllowed(false);
    F.CaptureText(TPDFMatrix{1, 0, 0, 1, X, Y}, Text, pos, 0, 0, double(Text.size()) * Advance, Height, Height, "F",
                  kBlack, Vertical);
  }
  std::u16string Layout() {
    AnalyseLayout(F);
    std::u16string t;
    FormatLayout(F, t);
    return t;
  }
};

std::u16string Lines(int N) {
  std::u16string t;
  for (int i = 0; i < N; ++i) t += u"\r\n";
  return t;
}
std::u16string Spaces(int N) {
  return std::u16string(static_cast<size_t>(N), u' ');
}

TEST(Layout, WorkedExample) {
  // Top 80 and Left 72 ("Title"), a block at Left 110 of height 9 on its
  // line, and a second head at Top 96.
  TPage p;
  p.Add(72, 702, u"Title");
  p.Add(110, 702, u"Next", 9);
  p.Add(72, 686, u"Two");
  EXPECT_EQ(p.Layout(), Lines(8) + Spaces(15) + u"Title" + Spaces(3) + u"Next\r\n" + Spaces(15) + u"Two\r\n");
}

TEST(Layout, RowsAndEmptyLines) {
  // Single-spaced 12-point lines 14 points apart follow each other; a gap
  // of three rows leaves one empty line.
  TPage p;
  for (int i = 0; i < 3; ++i) p.Add(72, 700 - 14 * i, u"line", 12);
  p.Add(72, 700 - 28 - 28, u"after", 12);
  std::u16string t = p.Layout();
  std::u16string line = Spaces(15) + u"line\r\n";
  // Top 80 is row 10, so eight empty lines come first.
  EXPECT_EQ(t, Lines(8) + line + line + line + Lines(1) + Spaces(15) + u"after\r\n") << Utf16ToUtf8(t);
  TPage empty;
  EXPECT_EQ(empty.Layout(), u"");
}

TEST(Layout, LinesAcrossColumns) {
  // Two columns with the same baselines come out on one line each.
  TPage p;
  p.Add(72, 700, u"left1");
  p.Add(72, 686, u"left2");
  p.Add(320, 700, u"right1");
  p.Add(320, 686, u"right2");
  std::u16string t = p.Layout();
  EXPECT_NE(
      t.find(Spaces(15) + u"left1" + Spaces(45) + u"right1\r\n" + Spaces(15) + u"left2" + Spaces(45) + u"right2\r\n"),
      std::u16string::npos)
      << Utf16ToUtf8(t);
}

TEST(Layout, WhatJoinsALine) {
  // A block taller than 175 points never seeds a line but can follow a seed.
  TPage tall;
  tall.Add(72, 500, u"seed");
  tall.Add(200, 400, u"tall", 210);
  std::u16string t = tall.Layout();
  EXPECT_NE(t.find(u"seed" + Spaces(22) + u"tall\r\n"), std::u16string::npos) << Utf16ToUtf8(t);
  // A block starting 5 points or more before the end of the line it would
  // join heads a line of its own: two heads on one row, two lines (in the
  // order the list sort gives heads of equal top).
  TPage overlap;
  overlap.Add(72, 700, u"abcdef");
  overlap.Add(100, 700, u"xyz");
  EXPECT_EQ(overlap.Layout(), Lines(8) + Spaces(21) + u"xyz\r\n" + Spaces(15) + u"abcdef\r\n");
  // Just short of that, it joins, and the text keeps an empty column: one
  // when the gap is small for the height, two when not.
  TPage close;
  close.Add(72, 700, u"abc");
  close.Add(88, 700, u"de");
  EXPECT_EQ(close.Layout(), Lines(8) + Spaces(15) + u"abc de\r\n");
  TPage far;
  far.Add(72, 700, u"abc");
  far.Add(92, 700, u"de", 2);
  EXPECT_EQ(far.Layout(), Lines(8) + Spaces(15) + u"abc  de\r\n");
}

TEST(Layout, AbsurdCoordinatesStayBounded) {
  TPage p;
  p.F.PageWidth = 1e12;
  p.F.PageHeight = 1e12;
  p.Add(5e11, 10, u"far");
  p.Add(10, -5e11, u"low");
  p.Add(-5e11, 20, u"left");
  std::u16string t = p.Layout();
  EXPECT_LE(t.size(), size_t(kMaxLayoutRow + 10) * 2 + size_t(kMaxLayoutColumns) * 4);
}

// The linking as it was: every block walks the chain of its nearest seed
// from the seed to its end (so a line of k blocks costs k squared steps),
// and past a bound of steps the blocks left stay unlinked.
constexpr size_t kReferenceChainSteps = size_t(1) << 26;

void ReferenceAnalyseLayout(TPDFTextFunnel& F) {
  F.PrepareBlocks();
  FunnelListSort(F.Sorted, [&](int32_t a, int32_t b) {
    const TPDFTextFunnelBlock &x = F.Block(static_cast<size_t>(a)), &y = F.Block(static_cast<size_t>(b));
    if (x.Left != y.Left) return x.Left < y.Left ? -1 : 1;
    if (x.Top != y.Top) return x.Top < y.Top ? -1 : 1;
    return 0;
  });
  const int32_t n = static_cast<int32_t>(F.Sorted.size());
  auto B = [&](int32_t i) -> TPDFTextFunnelBlock& { return F.SortedBlock(static_cast<size_t>(i)); };
  std::vector<int32_t> owner(10000, -1);
  std::vector<std::pair<int32_t, int32_t>> seeds;
  for (int32_t i = 0; i < n; ++i) {
    if (B(i).Vertical || B(i).Height > 175) continue;
    int64_t claimed = 0;
    for (int64_t y = std::max<int64_t>(B(i).Top, 0); y <= std::min<int64_t>(B(i).Bottom, 9999); ++y)
      if (owner[static_cast<size_t>(y)] == -1) {
        owner[static_cast<size_t>(y)] = i;
        ++claimed;
      }
    if (claimed > 0 && static_cast<double>(claimed) > B(i).Height / 2.0) seeds.emplace_back(B(i).CenterY, i);
  }
  std::vector<int32_t> visited(static_cast<size_t>(n), -1);
  size_t steps = 0;
  for (int32_t i = 0; i < n; ++i) {
    if (B(i).Vertical || seeds.empty()) continue;
    size_t best = 0;  // the first seed at the least distance
    for (size_t k = 1; k < seeds.size(); ++k)
      if (std::llabs(int64_t(seeds[k].first) - B(i).CenterY) < std::llabs(int64_t(seeds[best].first) - B(i).CenterY))
        best = k;
    int32_t p = seeds[best].second;
    if (p == i) continue;
    visited[static_cast<size_t>(p)] = i;
    while (B(p).Next != -1 && B(B(p).Next).Prev == p && visited[static_cast<size_t>(B(p).Next)] != i &&
           steps < kReferenceChainSteps) {
      p = B(p).Next;
      visited[static_cast<size_t>(p)] = i;
      ++steps;
    }
    if (steps >= kReferenceChainSteps) break;
    if (B(p).Next == i || !(int64_t(B(p).Right) < int64_t(B(i).Left) + 5)) continue;
    if (B(p).Next == -1) {
      if (B(i).Prev == -1) B(i).Prev = p;
      B(p).Next = i;
    } else if (std::llabs(int64_t(B(i).CenterY) - B(p).CenterY) <
               std::llabs(int64_t(B(B(p).Next).CenterY) - B(p).CenterY)) {
      B(B(p).Next).Prev = -1;
      B(i).Prev = p;
      B(p).Next = i;
    }
  }
  for (int32_t k = 0; k < n; ++k)
    if (B(k).Next != -1) B(B(k).Next).Prev = k;
}

struct TLinks {
  std::vector<int32_t> Sorted, Prev, Next;
  std::u16string Text;
  bool operator==(const TLinks&) const = default;
};

TLinks LinksAndText(TPDFTextFunnel& F) {
  TLinks l;
  l.Sorted = F.Sorted;
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    l.Prev.push_back(F.SortedBlock(i).Prev);
    l.Next.push_back(F.SortedBlock(i).Next);
  }
  FormatLayout(F, l.Text);
  return l;
}

TEST(Layout, LinkingMatchesTheChainWalkItReplaces) {
  std::mt19937 rng(18);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); };
  for (int round = 0; round < 400; ++round) {
    TPage p;
    // Blocks on a few baselines (long lines), some anywhere, some tall,
    // some overlapping, some narrow, some columns of vertical writing.
    const int count = 1 + static_cast<int>(rng() % 300);
    const int baselines = 1 + static_cast<int>(rng() % 8);
    for (int k = 0; k < count; ++k) {
      const double y = rng() % 4 ? 700 - 20.0 * double(rng() % baselines) + uniform(-8, 8) : uniform(-50, 850);
      const double height = rng() % 10 ? uniform(1, 40) : uniform(150, 260);
      std::u16string text(1 + rng() % 6, u'a' + static_cast<char16_t>(rng() % 26));
      p.Add(uniform(-20, 640), y, text, height, rng() % 25 == 0, rng() % 3 ? 6 : uniform(0.2, 3));
    }
    ReferenceAnalyseLayout(p.F);
    const TLinks expected = LinksAndText(p.F);
    AnalyseLayout(p.F);
    ASSERT_EQ(LinksAndText(p.F), expected) << "round " << round << "\n" << Utf16ToUtf8(expected.Text);
  }
}

TEST(Layout, EveryBlockOfALongLineIsLinked) {
  // 20,000 blocks on one baseline: the chain walk would have spent its
  // bound of steps after some 11,600 of them and left the rest unlinked,
  // each at the head of a line of its own. Now they form one line, left to
  // right (the grid then holds what fits in its columns).
  TPage p;
  p.F.PageWidth = 200100;
  constexpr int kBlocks = 20000;
  for (int k = 0; k < kBlocks; ++k) p.Add(10.0 * k, 700, u"ab");
  AnalyseLayout(p.F);
  ASSERT_EQ(p.F.Sorted.size(), size_t(kBlocks));
  for (int32_t i = 0; i < kBlocks; ++i) {
    ASSERT_EQ(p.F.SortedBlock(static_cast<size_t>(i)).Prev, i - 1) << i;
    ASSERT_EQ(p.F.SortedBlock(static_cast<size_t>(i)).Next, i + 1 < kBlocks ? i + 1 : -1) << i;
  }
  std::u16string t;
  FormatLayout(p.F, t);
  EXPECT_EQ(std::count(t.begin(), t.end(), u'\n'), 9);  // eight empty lines, then the one line
}

}  // namespace
}  // namespace pagelore
