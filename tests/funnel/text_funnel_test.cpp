// The text funnel: how runs join blocks, the filters, the integer boxes, the
// number format and the list sort; and the indexed merge search against the
// plain search over every block that it stands in for.
#include "funnel/text_funnel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "funnel/funnel_output.h"
#include "platform/unicode.h"
#include "structure/fixed_point_text.h"

namespace pagelore {
namespace {

const TPDFTextColor kBlack{"#000000"};
const TPDFTextColor kRed{"#FF0000"};

// A run of Text at (X, Y) in user space, size E, one glyph unit per point:
// characters Advance apart, box from the baseline to E high.
struct TRun {
  double X, Y;
  std::u16string Text;
  double E = 12;
  double Advance = 6;
  std::string Font = "F";
  const TPDFTextColor* Color = &kBlack;
  double ScaleX = 1;  // changes the transformation key
};

void Capture(TPDFTextFunnel& F, const TRun& r) {
  std::vector<double> pos;
  for (size_t i = 0; i < r.Text.size(); ++i) pos.push_back(i * r.Advance);
  TPDFMatrix m{r.ScaleX, 0, 0, 1, r.X, r.Y};
  F.CaptureText(m, r.Text, pos, 0, 0, r.Text.size() * r.Advance, r.E, r.E, r.Font, *r.Color);
}

std::vector<double> Positions(const TPDFTextFunnelBlock& B) {
  return {B.Positions().begin(), B.Positions().end()};
}

std::vector<std::u16string> Texts(const TPDFTextFunnel& F) {
  std::vector<std::u16string> t;
  for (size_t i = 0; i < F.BlockCount(); ++i) t.emplace_back(F.Block(i).Text());
  return t;
}

TEST(TextFunnel, JoiningRuns) {
  // "ab" ends at x = 12 on the baseline y = 100; E = 12, so a tenth is 1.2,
  // 0.15 em is 1.8 and one em is 12.
  struct {
    const char* what;
    TRun second;
    std::vector<std::u16string> blocks;
  } cases[] = {
      {"touching", {13, 100, u"cd"}, {u"abcd"}},
      {"close gap", {13.7, 100, u"cd"}, {u"abcd"}},
      {"spaced gap", {20, 100, u"cd"}, {u"ab cd"}},
      {"wide gap", {24.5, 100, u"cd"}, {u"ab", u"cd"}},
      {"just below the baseline", {20, 98.5, u"cd"}, {u"ab cd"}},
      {"two below the baseline", {20, 98, u"cd"}, {u"ab", u"cd"}},
      {"inside on exactly the baseline", {3, 100, u"x"}, {u"abx"}},
      // Off the baseline the start is no longer inside: a spaced join from the end.
      {"inside, a little off the baseline", {3, 100.01, u"x"}, {u"ab x"}},
      {"another font", {12, 100, u"cd", 12, 6, "G"}, {u"ab", u"cd"}},
      {"another colour", {12, 100, u"cd", 12, 6, "F", &kRed}, {u"ab", u"cd"}},
      {"another transformation", {12, 100, u"cd", 12, 6, "F", &kBlack, 1.5}, {u"ab", u"cd"}},
  };
  for (auto& c : cases) {
    TPDFTextFunnel f;
    Capture(f, {0, 100, u"ab"});
    Capture(f, c.second);
    EXPECT_EQ(Texts(f), c.blocks) << c.what;
  }
  // Disregarding the key joins runs of different transformations.
  TPDFTextFunnel f;
  f.DisregardBlocks = f.DisregardFont = f.DisregardColour = true;
  Capture(f, {0, 100, u"ab"});
  Capture(f, {12, 100, u"cd", 12, 6, "G", &kRed, 1.5});
  EXPECT_EQ(Texts(f), std::vector<std::u16string>{u"abcd"});
  // The block keeps its first run's font, colour and size; it takes the new end.
  EXPECT_EQ(f.Block(0).FontName, "F");
  EXPECT_EQ(f.Block(0).ColorText, "#000000");
  EXPECT_DOUBLE_EQ(f.Block(0).P2.x, 12 + 2 * 6 * 1.5);
}

TEST(TextFunnel, PositionsOfJoinedText) {
  TPDFTextFunnel f;
  Capture(f, {0, 100, u"ab"});
  Capture(f, {20, 100, u"cd"});
  // The inserted space stands at the old end of the block.
  EXPECT_EQ(Positions(f.Block(0)), (std::vector<double>{0, 6, 12, 20, 26}));
}

TEST(TextFunnel, BlocksGrowingInTurnKeepTheirTextAndPositions) {
  // Three lines filled a run at a time in turn, each run touching the one
  // before: every block grows after others were made, and keeps all of its
  // text and positions.
  TPDFTextFunnel f;
  std::vector<std::u16string> texts(3);
  std::vector<std::vector<double>> positions(3);
  std::vector<double> pen(3, 0);
  for (int k = 0; k < 40; ++k)
    for (size_t line = 0; line < 3; ++line) {
      const std::u16string text = k % 5 == 4 ? u"xyz" : u"a";
      Capture(f, {pen[line], 100.0 + 50 * double(line), text});
      texts[line] += text;
      for (size_t i = 0; i < text.size(); ++i) positions[line].push_back(pen[line] + 6 * double(i));
      pen[line] += 6 * double(text.size());
    }
  ASSERT_EQ(Texts(f), texts);
  for (size_t line = 0; line < 3; ++line) EXPECT_EQ(Positions(f.Block(line)), positions[line]) << line;
}

TEST(TextFunnel, RunTouchingTheOpenBlockAndAnEarlierOneJoinsTheEarlier) {
  // "xy" (not allowed to merge) ends half a unit past and above "ab": the
  // run after it touches both and joins the first; the next one follows it.
  TPDFTextFunnel f;
  Capture(f, {0, 100, u"ab"});
  f.SetMergeAllowed(false);
  Capture(f, {0.5, 100.5, u"xy"});
  Capture(f, {12.6, 100, u"cd"});
  Capture(f, {24.6, 100, u"ef"});
  // Back to "xy", filed at its end in the meantime.
  Capture(f, {13, 100.5, u"z"});
  EXPECT_EQ(Texts(f), (std::vector<std::u16string>{u"abcdef", u"xyz"}));
}

TEST(TextFunnel, WordMode) {
  TPDFTextFunnel f;
  f.OneItemPerWord = true;
  Capture(f, {0, 100, u"ab"});
  Capture(f, {20, 100, u"cd"});    // spaced, not close: a block of its own
  Capture(f, {32, 100, u"ef"});    // touching "cd": joins it
  Capture(f, {45.5, 100, u"gh"});  // close: joins without a space, its first position at the old end
  EXPECT_EQ(Texts(f), (std::vector<std::u16string>{u"ab", u"cdefgh"}));
  EXPECT_EQ(Positions(f.Block(1)), (std::vector<double>{20, 26, 32, 38, 44, 51.5}));
}

TEST(TextFunnel, MergeAllowedAndFilters) {
  // A run after SetMergeAllowed(false) starts a block; the flag is reset by the capture.
  TPDFTextFunnel f;
  Capture(f, {0, 100, u"ab"});
  f.SetMergeAllowed(false);
  Capture(f, {12, 100, u"cd"});
  Capture(f, {24, 100, u"ef"});
  EXPECT_EQ(Texts(f), (std::vector<std::u16string>{u"ab", u"cdef"}));

  // A run dropped by the area leaves the flag alone, so the next may still not join.
  TPDFTextFunnel a;
  a.SetCaptureArea(0, 200, 300, 200);  // x 0..300, y 0..200
  Capture(a, {10, 100, u"ab"});
  a.SetMergeAllowed(false);
  Capture(a, {22, 500, u"zz"});  // above the area: dropped
  Capture(a, {22, 100, u"cd"});
  EXPECT_EQ(Texts(a), (std::vector<std::u16string>{u"ab", u"cd"}));

  // Without trimming a run starting left of the area is dropped whole; with it, cut.
  TPDFTextFunnel whole, cut;
  whole.SetCaptureArea(9, 200, 300, 200);
  cut.SetCaptureArea(9, 200, 300, 200);
  cut.TrimToArea = true;
  Capture(whole, {4, 100, u"abcd"});
  Capture(cut, {4, 100, u"abcd"});
  EXPECT_EQ(whole.BlockCount(), 0u);
  ASSERT_EQ(Texts(cut), std::vector<std::u16string>{u"bcd"});
  EXPECT_DOUBLE_EQ(cut.Block(0).P1.x, 10);
  EXPECT_DOUBLE_EQ(cut.Block(0).P2.x, 28);
  EXPECT_EQ(Positions(cut.Block(0)), (std::vector<double>{10, 16, 22}));

  // Overlaps: a run whose centre is inside an earlier block, and a run of spaces only.
  TPDFTextFunnel o;
  o.DropOverlaps = true;
  Capture(o, {0, 100, u"abcdef"});
  Capture(o, {10, 98, u"xy"});
  Capture(o, {100, 100, u"  "});
  Capture(o, {100, 100, u"z"});
  EXPECT_EQ(Texts(o), (std::vector<std::u16string>{u"abcdef", u"z"}));
}

TEST(TextFunnel, RepeatsAndBlanks) {
  // The same text drawn again within a tenth of its size is dropped (halos,
  // fake bold); repeated words elsewhere are text.
  struct {
    const char* what;
    std::vector<TRun> runs;
    std::vector<std::u16string> blocks;
  } cases[] = {
      {"fake bold", {{0, 100, u"Bold"}, {0.3, 100, u"Bold"}, {0.6, 100.2, u"Bold"}}, {u"Bold"}},
      {"halo", {{0, 100.5, u"Halo"}, {0.5, 100, u"Halo"}, {0, 99.5, u"Halo"}, {-0.5, 100, u"Halo"}}, {u"Halo"}},
      {"a line drawn twice",
       {{0, 100, u"Hello"}, {40, 100, u"World"}, {0.4, 100, u"Hello"}, {40.4, 100, u"World"}},
       {u"Hello World"}},
      {"the word again on the line", {{0, 100, u"the"}, {24, 100, u"the"}}, {u"the the"}},
      {"the word again below", {{0, 100, u"the"}, {0, 86, u"the"}}, {u"the", u"the"}},
      {"close but not within a tenth", {{0, 100, u"ab"}, {1.3, 100, u"ab"}}, {u"abab"}},
      {"other text at the place", {{0, 100, u"ab"}, {0.2, 100, u"ac"}}, {u"abac"}},
      {"same start, another size", {{0, 100, u"ab"}, {0, 100, u"ab", 12, 9}}, {u"ab", u"ab"}},
      {"fake bold far off the page", {{0, 5000, u"Far"}, {0.3, 5000, u"Far"}}, {u"Far"}},
  };
  for (auto& c : cases) {
    TPDFTextFunnel f;
    for (const TRun& r : c.runs) Capture(f, r);
    EXPECT_EQ(Texts(f), c.blocks) << c.what;
  }
  // A funnel reset after a page of its own, with other options, reads as a new one.
  TPDFTextFunnel reused;
  for (auto& c : cases) {
    reused.PlainLines = reused.OneItemPerWord = reused.DisregardFont = true;
    reused.SetPageBox(0, 0, 300, 300);
    for (int i = 0; i < 300; ++i) Capture(reused, {double(i % 30) * 20, double(i / 30) * 14, u"word"});
    reused.SetCaptureArea(0, 0, 1, 1);
    reused.Reset();
    for (const TRun& r : c.runs) Capture(reused, r);
    EXPECT_EQ(Texts(reused), c.blocks) << c.what << ", reset";
  }
  // Blocks of white space only stay out of the output.
  TPDFTextFunnel f;
  f.PageHeight = 792;
  Capture(f, {0, 100, u"  "});
  Capture(f, {0, 300, u"a"});
  Capture(f, {0, 500, std::u16string(u"\u00A0\u3000\t")});
  f.PrepareBlocks();
  EXPECT_EQ(f.Sorted, std::vector<int32_t>{1});
  EXPECT_TRUE(IsBlankText(u""));
  EXPECT_FALSE(IsBlankText(u" x "));
}

TEST(TextFunnel, PrepareBlocksBoxes) {
  TPDFTextFunnel f;
  f.PageHeight = 792;
  Capture(f, {72, 700, u"a", 11});
  Capture(f, {300, 600, u"b", 9});
  f.PrepareBlocks();
  const TPDFTextFunnelBlock& a = f.Block(0);
  EXPECT_EQ(a.Left, 72);
  EXPECT_EQ(a.Top, 81);
  EXPECT_EQ(a.Bottom, 92);
  EXPECT_EQ(a.Height, 11);
  EXPECT_EQ(a.CenterY, a.Top + 6);                    // 5.5 rounds to 6
  EXPECT_EQ(f.Block(1).CenterY, f.Block(1).Top + 4);  // 4.5 rounds to 4
  EXPECT_EQ(f.Sorted, (std::vector<int32_t>{0, 1}));
  // A turned block's box holds its four corners.
  TPDFTextFunnel turned;
  turned.PageHeight = 792;
  std::vector<double> pos{0, 6};
  turned.CaptureText(TPDFMatrix{0, 1, -1, 0, 300, 300}, u"ab", pos, 0, 0, 12, 10, 10, "F", kBlack);
  turned.PrepareBlocks();
  const TPDFTextFunnelBlock& t = turned.Block(0);
  EXPECT_EQ((std::vector<int32_t>{t.Left, t.Top, t.Right, t.Bottom}), (std::vector<int32_t>{290, 480, 300, 492}));
  // Halves go to the even neighbour on both sides of zero (text left of and above the page).
  struct {
    double X, Y;
    int32_t Left, Bottom;
  } halves[] = {{-2.5, 792.5, -2, 0}, {-3.5, 793.5, -4, -2}, {2.5, 789.5, 2, 2}, {3.5, 788.5, 4, 4}};
  for (auto& h : halves) {
    TPDFTextFunnel e;
    e.PageHeight = 792;
    Capture(e, {h.X, h.Y, u"e"});
    e.PrepareBlocks();
    EXPECT_EQ(e.Block(0).Left, h.Left) << h.X;
    EXPECT_EQ(e.Block(0).Bottom, h.Bottom) << h.Y;
  }
  // Absurd coordinates saturate instead of wrapping.
  TPDFTextFunnel g;
  Capture(g, {1e300, -1e300, u"x"});
  g.PrepareBlocks();
  EXPECT_EQ(g.Block(0).Left, INT32_MAX);
  EXPECT_EQ(g.Block(0).Top, INT32_MAX);
}

TEST(TextFunnel, NumberText) {
  struct {
    double v;
    int decimals;
    const char* text;
  } cases[] = {{72, 4, "72"},
               {709.516, 4, "709.516"},
               {-0.25, 4, "-0.25"},
               {0.00004, 4, "0"},
               {12, 2, "12"},
               {1e-5, 4, "0"},
               {-1e-5, 4, "0"},
               {0.00005, 4, "0.0001"},
               // 0.00015 is stored a little below, 12.345 a little above: the extended product sees it.
               {0.00015, 4, "0.0001"},
               {0.012, 4, "0.012"},
               {12.345, 2, "12.35"},
               {-3, 4, "-3"},
               {1e17, 4, "100000000000000000"}};
  char buf[kMaxRecordNumberText];
  for (auto& c : cases) {
    EXPECT_EQ(std::string(buf, RecordNumberText(c.v, c.decimals, buf)), c.text) << c.v;
  }
}

// Each record starts with its own font, colour and size, also where only one
// of them differs from the record before (the start is made once for a run).
TEST(TextFunnel, RecordsStartWithTheirOwnFontColourAndSize) {
  TPDFTextFunnel F;
  const std::string otherF = "F";  // the same name from other storage
  // One of the three changes at a time, and back.
  const TRun runs[] = {{0, 700, u"a"},
                       {0, 650, u"b"},
                       {0, 600, u"c", 12, 6, "F", &kRed},
                       {0, 550, u"d"},
                       {0, 500, u"e", 12, 6, "G"},
                       {0, 450, u"f"},
                       {0, 400, u"g", 10},
                       {0, 350, u"h", 10.004},
                       {0, 300, u"i", 10, 6, otherF},
                       {0, 250, u"j"}};
  for (const TRun& r : runs) Capture(F, r);
  std::u16string text;
  FormatBlockList(F, text);
  std::vector<std::string> starts;
  const std::string records = Utf16ToUtf8(text);
  for (size_t at = 0; at < records.size();) {
    const size_t end = records.find("\r\n", at);
    const std::string line = records.substr(at, end - at);
    // Font, colour and size: up to the third comma.
    size_t cut = 0;
    for (int k = 0; k < 3; ++k) cut = line.find(',', cut) + 1;
    starts.push_back(line.substr(0, cut) + line.substr(line.rfind(',') + 1));
    at = end + 2;
  }
  EXPECT_EQ(starts,
            (std::vector<std::string>{"\"F\",#000000,12,\"a\"", "\"F\",#000000,12,\"b\"", "\"F\",#FF0000,12,\"c\"",
                                      "\"F\",#000000,12,\"d\"", "\"G\",#000000,12,\"e\"", "\"F\",#000000,12,\"f\"",
                                      "\"F\",#000000,10,\"g\"", "\"F\",#000000,10,\"h\"", "\"F\",#000000,10,\"i\"",
                                      "\"F\",#000000,12,\"j\""}));
}

TEST(TextFunnel, ListSortKeepsItsOrderOfEqualItems) {
  // Items are (key, tag); only keys compare. The quicksort's own order of
  // equal keys: the middle item 2b is the first pivot.
  std::vector<std::pair<int, char>> items = {{2, 'a'}, {1, 'a'}, {2, 'b'}, {1, 'b'}, {2, 'c'}};
  FunnelListSort(items, [](auto x, auto y) { return x.first < y.first ? -1 : (x.first > y.first ? 1 : 0); });
  std::string tags;
  for (auto& [k, t] : items) {
    tags += static_cast<char>('0' + k);
    tags += t;
  }
  EXPECT_EQ(tags, "1b1a2c2a2b");
  // A large list in a pathological order still sorts (by keys) without a hang.
  std::vector<int> big(200000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<int>(i % 2 ? i : big.size() - i);
  FunnelListSort(big, [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); });
  EXPECT_TRUE(std::is_sorted(big.begin(), big.end()));
}

// The merge search as stated, over every block in capture order.
struct TReferenceFunnel {
  struct B {
    TPDFPoint P1, P2, P3;
    std::u16string Text;
    std::string Group;
  };
  struct Kept {
    std::u16string Text;
    TPDFPoint S, End;
  };
  std::vector<B> Blocks;
  std::vector<Kept> Runs;
  int Last = -1;  // the block the last kept run went into
  bool MergeAllowed = true, Words = false;
  double Ratio = 0.7;

  void Capture(const TRun& r) {
    char num[kMaxRecordNumberText];
    std::string key;
    for (double v : {r.ScaleX, 0.0, 0.0, 1.0}) key.append(num, RecordNumberText(v, 4, num));
    std::string group = r.Font + "|" + r.Color->Text + "|" + key;
    TPDFPoint S{r.X, r.Y};
    double width = r.Text.size() * r.Advance * r.ScaleX;
    int match = -1;
    bool spaced = false, close = false;
    auto far = [](const TPDFPoint& p, const TPDFPoint& q) { return std::hypot(p.x - q.x, p.y - q.y); };
    auto dist = [&](const TPDFPoint& p) { return std::sqrt((p.x - S.x) * (p.x - S.x) + (p.y - S.y) * (p.y - S.y)); };
    // A repeat of a kept run (same text, both ends within a tenth of the size) is dropped.
    const TPDFPoint end{r.X + width, r.Y};
    for (const Kept& k : Runs)
      if (k.Text == r.Text && far(k.S, S) < r.E / 10 && far(k.End, end) < r.E / 10) return;
    Runs.push_back({r.Text, S, end});
    if (MergeAllowed) {
      for (size_t i = 0; i < Blocks.size() && match < 0; ++i) {
        const B& b = Blocks[i];
        if (b.Group != group) continue;
        double d = (b.P1.x < S.x && S.x < b.P2.x && b.P2.y == S.y) ? 0 : dist(b.P2);
        if (r.E / 10 > d) match = static_cast<int>(i);
      }
      for (size_t i = 0; i < Blocks.size() && match < 0; ++i) {
        const B& b = Blocks[i];
        double d = dist(b.P2), reach = r.E * Ratio / 0.7;
        if (b.Group == group && std::fabs(b.P2.y - S.y) < 2 && d < reach) {
          match = static_cast<int>(i);
          spaced = true;
          close = d < reach * 0.15;
        }
      }
    }
    TPDFPoint P2{r.X + width, r.Y}, P3{r.X + width, r.Y + r.E};
    if (match >= 0 && !(spaced && !close && Words)) {
      B& b = Blocks[static_cast<size_t>(match)];
      b.Text += (spaced && !close) ? u" " + r.Text : r.Text;
      b.P2 = P2;
      b.P3 = P3;
      Last = match;
    } else {
      Blocks.push_back({S, P2, P3, r.Text, group});
      Last = static_cast<int>(Blocks.size()) - 1;
    }
    MergeAllowed = true;
  }
};

TEST(TextFunnel, IndexedSearchMatchesThePlainSearch) {
  std::mt19937 rng(20240611);
  // One funnel for every round, as for the pages of a document: what the
  // last round filed must be gone, whichever way the funnel was emptied.
  TPDFTextFunnel f;
  for (int round = 0; round < 60; ++round) {
    if (round % 2)
      f.Reset();
    else
      f.ClearCapture();
    f.SpaceGapRatio = 0.7;
    f.SetMergeAllowed(true);
    TReferenceFunnel ref;
    f.OneItemPerWord = ref.Words = round % 3 == 0;
    if (round % 5 == 1) f.SpaceGapRatio = ref.Ratio = 1.4;
    std::uniform_real_distribution<double> x(0, 400), jitter(-2.5, 2.5);
    std::uniform_int_distribution<int> pick(0, 99);
    const double baselines[] = {700, 686, 672, 658.5, -0.0, 0.0};
    for (int n = 0; n < 400; ++n) {
      TRun r{std::floor(x(rng) * 4) / 4, baselines[pick(rng) % 6], u"", 12, 6};
      int kind = pick(rng);
      if (kind < 20) r.Y += jitter(rng);       // off the baseline a little
      if (kind >= 95) r.E = 300;               // huge text: the wide query
      if (kind >= 90 && kind < 95) r.E = 0.5;  // tiny text
      // Fonts and transformations enough to turn the funnel's recent keys and groups over.
      if (kind % 7 == 0) r.Font.back() = static_cast<char>('G' + kind % 5);
      if (kind % 11 == 0) r.ScaleX = 0.5 + (kind % 23) * 0.125;
      if (kind % 13 == 0) r.Color = &kRed;
      // Often continue a block so that joins and moving ends happen, and
      // often the one the last capture went into (a line shown word by word).
      if (kind < 60 && !ref.Blocks.empty()) {
        const size_t which = kind % 3 == 0 && ref.Last >= 0 ? static_cast<size_t>(ref.Last)
                                                            : static_cast<size_t>(pick(rng)) % ref.Blocks.size();
        const auto& last = ref.Blocks[which];
        r.X = last.P2.x + (kind % 4) * 0.9;
        r.Y = kind % 2 ? last.P2.y : r.Y;
      }
      r.Text = std::u16string(1 + kind % 4, static_cast<char16_t>(u'a' + kind % 26));
      if (kind % 17 == 0) {
        f.SetMergeAllowed(false);
        ref.MergeAllowed = false;
      }
      Capture(f, r);
      ref.Capture(r);
    }
    ASSERT_EQ(f.BlockCount(), ref.Blocks.size()) << round;
    for (size_t i = 0; i < ref.Blocks.size(); ++i) {
      ASSERT_EQ(f.Block(i).Text(), ref.Blocks[i].Text) << round << " block " << i;
      ASSERT_EQ(f.Block(i).P2.x, ref.Blocks[i].P2.x) << round << " block " << i;
      ASSERT_EQ(f.Block(i).P2.y, ref.Blocks[i].P2.y) << round << " block " << i;
    }
  }
}

TEST(TextFunnel, CaptureBounds) {
  // Past the block bound further runs are dropped; the page keeps what it has.
  TPDFTextFunnel f;
  for (size_t i = 0; i < kMaxFunnelBlocks + 10; ++i) {
    f.SetMergeAllowed(false);
    Capture(f, {0, 20.0 * static_cast<double>(i), u"x"});
  }
  EXPECT_EQ(f.BlockCount(), kMaxFunnelBlocks);
  // Runs off the page, each on its own line, and runs piled onto one place:
  // the repeat search stays cheap or runs out of steps, and keeps every run.
  for (double step : {20.0, 0.0}) {
    TPDFTextFunnel g;
    const size_t n = 100000;
    for (size_t i = 0; i < n; ++i) {
      g.SetMergeAllowed(false);
      // Every text differs: none of them is a repeat.
      const std::u16string text{char16_t(u'A' + i % 26), char16_t(0x4E00 + i / 26)};
      Capture(g, {0, 1000 + step * static_cast<double>(i), text});
    }
    EXPECT_EQ(g.BlockCount(), n) << step;
  }
}

}  // namespace
}  // namespace pagelore
