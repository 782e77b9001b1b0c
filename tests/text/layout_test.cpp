// Mode 7 layout on captured blocks: rows and empty lines, columns and the
// gaps between blocks of a line, which blocks seed lines and which join them.
#include "text/layout.h"

#include <gtest/gtest.h>

#include "platform/unicode.h"
#include "text/text_funnel.h"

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
  void Add(double X, double Y, std::u16string Text, double Height = 10) {
    std::vector<double> pos;
    for (size_t i = 0; i < Text.size(); ++i) pos.push_back(i * 6.0);
    F.SetMergeAllowed(false);
    F.CaptureText(TPDFMatrix{1, 0, 0, 1, X, Y}, Text, pos, 0, 0, Text.size() * 6.0, Height, Height, "F", kBlack);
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

}  // namespace
}  // namespace pagelore
