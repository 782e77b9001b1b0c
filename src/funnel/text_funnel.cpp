#include "funnel/text_funnel.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "graphics/page_box.h"
#include "structure/fixed_point_text.h"
#include "structure/numbers.h"

namespace pagelore {

namespace {

// A run repeats a kept one when both ends lie within this part of its size.
constexpr double kRepeatTolerance = 0.1;

// Side of the cells that index block ends, in user-space units: a run of
// ordinary size looks at a handful of cells around its start.
constexpr double kCellSize = 32.0;
// A query wider than this many cells (huge text) walks the group instead.
constexpr int64_t kMaxQueryCells = 1024;

double Distance(const TPDFPoint& A, const TPDFPoint& B) {
  double dx = A.x - B.x, dy = A.y - B.y;
  return std::sqrt(dx * dx + dy * dy);
}

TPDFPoint Apply(const TPDFMatrix& M, double u, double v) {
  return {M.X(u, v), M.Y(u, v)};
}

int32_t CellCoordinate(double v) {
  constexpr int32_t kLimit = 1 << 30;
  const double q = v * (1 / kCellSize);                               // exact: the size is a power of two
  if (!(q > -0x1p30 && q < 0x1p30)) return q > 0 ? kLimit : -kLimit;  // also NaN
  // The floor without a call: toward zero, then one down below zero.
  const int32_t t = static_cast<int32_t>(q);
  return t - (static_cast<double>(t) > q ? 1 : 0);
}

// Equal texts; those of 4 to 16 bytes (most font names and colour texts)
// compared as two overlapping words each, without a call.
bool SameText(std::string_view A, std::string_view B) {
  const size_t n = A.size();
  if (n != B.size()) return false;
  if (n >= 4 && n <= 8) {
    uint32_t a0, a1, b0, b1;
    std::memcpy(&a0, A.data(), 4);
    std::memcpy(&a1, A.data() + n - 4, 4);
    std::memcpy(&b0, B.data(), 4);
    std::memcpy(&b1, B.data() + n - 4, 4);
    return a0 == b0 && a1 == b1;
  }
  if (n > 8 && n <= 16) {
    uint64_t a0, a1, b0, b1;
    std::memcpy(&a0, A.data(), 8);
    std::memcpy(&a1, A.data() + n - 8, 8);
    std::memcpy(&b0, B.data(), 8);
    std::memcpy(&b1, B.data() + n - 8, 8);
    return a0 == b0 && a1 == b1;
  }
  return A == B;
}

// -0 and 0 are one height.
double LineY(double y) {
  return y == 0 ? 0.0 : y;
}

int32_t Saturate32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t Round32(double v) {
  // Page coordinates: the nearest integer, halves to even, without a call.
  if (v > -0x1p30 && v < 0x1p30) {
    const int32_t k = static_cast<int32_t>(v);  // toward zero
    const double f = v - k;                     // exact
    if (f > 0.5 || (f == 0.5 && (k & 1))) return k + 1;
    if (f < -0.5 || (f == -0.5 && (k & 1))) return k - 1;
    return k;
  }
  return Saturate32(RoundToInt64(v));
}

}  // namespace

bool IsBlankText(std::u16string_view Text) {
  for (char16_t c : Text) {
    const bool space = c == u' ' || (c >= 0x09 && c <= 0x0D) || c == 0x00A0 || c == 0x1680 ||
                       (c >= 0x2000 && c <= 0x200B) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
                       c == 0x3000 || c == 0xFEFF;
    if (!space) return false;
  }
  return true;
}

TPDFTextFunnel::TCellKey TPDFTextFunnel::LineKeyOf(int32_t Group, double Y) {
  uint64_t bits;
  const double y = LineY(Y);
  std::memcpy(&bits, &y, sizeof bits);
  return {Group, static_cast<int32_t>(static_cast<uint32_t>(bits >> 32)),
          static_cast<int32_t>(static_cast<uint32_t>(bits))};
}

TPDFTextFunnel::TPDFTextFunnel() = default;

void TPDFTextFunnel::ClearCapture() {
  Blocks_.clear();
  Store_.Text.clear();
  Store_.Positions.clear();
  BlockGroup_.clear();
  Sorted.clear();
  Characters_ = 0;
  Groups_.clear();
  GroupBlocks_.clear();
  Cells_.Clear();
  Lines_.Clear();
  Open_ = -1;
  RepeatsReady_ = false;
  MaxFontSize_ = 0;
  ScanSteps_ = 0;
  RepeatSteps_ = 0;
  // Groups are numbered afresh; the kept texts stay.
  for (TGroupEntry& e : GroupEntries_) e.Group = -1;
}

void TPDFTextFunnel::TakeRoom(TPDFTextFunnel& Other) {
  auto take = [](auto& Mine, auto& Theirs) {
    Mine.swap(Theirs);
    Mine.clear();
  };
  take(Blocks_, Other.Blocks_);
  take(Store_.Text, Other.Store_.Text);
  take(Store_.Positions, Other.Store_.Positions);
  take(BlockGroup_, Other.BlockGroup_);
  take(Sorted, Other.Sorted);
  take(Rel_, Other.Rel_);
  take(N_, Other.N_);
  Cells_ = std::move(Other.Cells_);
  Cells_.Clear();
  Lines_ = std::move(Other.Lines_);
  Lines_.Clear();
  Repeats_ = std::move(Other.Repeats_);
  Repeats_.Reset(0, 0, 0, 0);
}

void TPDFTextFunnel::Reset() {
  TPDFTextFunnel fresh;
  fresh.TakeRoom(*this);
  *this = std::move(fresh);
}

size_t TPDFTextFunnel::KeptBytes() const {
  return Blocks_.capacity() * sizeof(TPDFTextFunnelBlock) + Store_.Text.capacity() * sizeof(char16_t) +
         (Store_.Positions.capacity() + Rel_.capacity() + N_.capacity()) * sizeof(double) +
         (BlockGroup_.capacity() + Sorted.capacity()) * sizeof(int32_t) + Cells_.KeptBytes() + Lines_.KeptBytes() +
         Repeats_.KeptBytes();
}

void TPDFTextFunnel::SetCaptureArea(double X, double Y, double Width, double Height) {
  AreaEnabled = true;
  AreaLeft = X;
  AreaTop = Y;
  AreaRight = X + Width;
  AreaBottom = Y - Height;
}

void TPDFTextFunnel::SetPageBox(double Left, double Bottom, double Right, double Top) {
  HasPageBox_ = true;
  BoxLeft_ = std::min(Left, Right);
  BoxRight_ = std::max(Left, Right);
  BoxBottom_ = std::min(Bottom, Top);
  BoxTop_ = std::max(Bottom, Top);
}

int32_t TPDFTextFunnel::GroupOf(std::string_view FontName, std::string_view ColorText, std::string_view BlockKey,
                                std::string_view DirectionKey, bool Vertical) {
  // Colour text and key never hold a zero byte, so the font name can come last unescaped.
  // Columns and lines never join, whatever is disregarded.
  Key_.assign(1, Vertical ? 'V' : 'H');
  if (!DisregardColour) Key_ += ColorText;
  Key_ += '\0';
  if (PlainLines)
    Key_ += DirectionKey;
  else if (!DisregardBlocks)
    Key_ += BlockKey;
  Key_ += '\0';
  if (!DisregardFont) Key_ += FontName;
  auto it = Groups_.find(std::string_view(Key_));
  if (it != Groups_.end()) return it->second;
  int32_t id = static_cast<int32_t>(GroupBlocks_.size());
  Groups_.emplace(Key_, id);
  GroupBlocks_.emplace_back();
  return id;
}

TPDFTextFunnel::TCellKey TPDFTextFunnel::CellOf(int32_t Group, const TPDFPoint& P) const {
  return {Group, CellCoordinate(P.x), CellCoordinate(P.y)};
}

void TPDFTextFunnel::IndexBlock(int32_t I) {
  const TPDFTextFunnelBlock& b = Blocks_[static_cast<size_t>(I)];
  const int32_t g = BlockGroup_[static_cast<size_t>(I)];
  // An end with a NaN coordinate is at no distance from anything.
  if (std::isfinite(b.P2.x) && std::isfinite(b.P2.y)) Cells_.Insert(CellOf(g, b.P2), I);
  if (!std::isnan(b.P2.y)) {
    TCellIndex::TListInfo& line = Lines_.Insert(LineKeyOf(g, b.P2.y), I);
    if (b.P1.x < line.Lo) line.Lo = b.P1.x;
    if (b.P2.x > line.Hi) line.Hi = b.P2.x;
  }
}

void TPDFTextFunnel::UnindexBlock(int32_t I) {
  const TPDFTextFunnelBlock& b = Blocks_[static_cast<size_t>(I)];
  const int32_t g = BlockGroup_[static_cast<size_t>(I)];
  if (std::isfinite(b.P2.x) && std::isfinite(b.P2.y)) {
    Cells_.Erase(CellOf(g, b.P2), I);
  }
  // The line keeps its bounds: they stay valid, if looser.
  if (!std::isnan(b.P2.y)) Lines_.Erase(LineKeyOf(g, b.P2.y), I);
}

void TPDFTextFunnel::CloseOpenBlock() {
  if (Open_ < 0) return;
  IndexBlock(Open_);
  Open_ = -1;
}

void TPDFTextFunnel::FindMatches(int32_t Group, const TPDFPoint& S, double E, double Reach, bool AlongX,
                                 const TPDFPoint& Dir, int32_t& Touching, int32_t& Spaced) {
  Touching = Spaced = -1;
  const double touch = E / 10;
  // Both tests compare a distance (never negative) with a bound.
  const bool canTouch = touch > 0, canSpace = Reach > 0;
  if ((!canTouch && !canSpace) || std::isnan(S.x) || std::isnan(S.y)) return;
  auto touches = [&](const TPDFTextFunnelBlock& b) {
    double d = (b.P1.x < S.x && S.x < b.P2.x && b.P2.y == S.y) ? 0.0 : Distance(b.P2, S);
    return touch > d;
  };
  auto across = [&](const TPDFTextFunnelBlock& b) {
    if (AlongX) return std::fabs(b.P2.y - S.y);
    return std::fabs(Dir.x * (S.y - b.P2.y) - Dir.y * (S.x - b.P2.x));
  };
  // D is the distance from the block's end to S.
  auto continuesAt = [&](const TPDFTextFunnelBlock& b, double D) {
    if (!(D < Reach)) return false;
    const double off = across(b);
    return off < 2 || (PlainLines && off < 0.5 * std::max(E, b.FontSize));
  };
  auto continues = [&](const TPDFTextFunnelBlock& b) { return continuesAt(b, Distance(b.P2, S)); };
  // The cells that can hold an end meeting either test, a little wider than
  // the tests so that rounding in them cannot reach past the cells.
  const double rx = std::max(canTouch ? touch : 0.0, canSpace ? Reach : 0.0);
  // Across an upright line a spaced end is within 2, or within half the
  // largest size on the page for plain lines.
  const double acrossReach =
      !AlongX ? Reach : std::min(Reach, PlainLines ? std::max(2.0, 0.5 * std::max(E, MaxFontSize_)) : 2.0);
  const double ry = std::max(canTouch ? touch : 0.0, canSpace ? acrossReach : 0.0);
  const double ex = (std::fabs(S.x) + rx) * 1e-9 + 1e-300, ey = (std::fabs(S.y) + ry) * 1e-9 + 1e-300;
  const int32_t x0 = CellCoordinate(S.x - rx - ex), x1 = CellCoordinate(S.x + rx + ex);
  const int32_t y0 = CellCoordinate(S.y - ry - ey), y1 = CellCoordinate(S.y + ry + ey);
  int32_t bestTouch = INT32_MAX, bestSpaced = INT32_MAX;
  if ((int64_t(x1) - x0 + 1) * (int64_t(y1) - y0 + 1) > kMaxQueryCells) {
    // Huge text: the group in capture order.
    const std::vector<int32_t>& group = GroupBlocks_[static_cast<size_t>(Group)];
    if (ScanSteps_ + group.size() > kMaxFunnelScanSteps) return;
    ScanSteps_ += group.size();
    for (int32_t i : group) {
      const TPDFTextFunnelBlock& b = Blocks_[static_cast<size_t>(i)];
      if (canTouch && touches(b)) {
        Touching = i;
        return;
      }
      if (bestSpaced == INT32_MAX && canSpace && continues(b)) bestSpaced = i;
    }
    Spaced = bestSpaced == INT32_MAX ? -1 : bestSpaced;
    return;
  }
  for (int32_t cy = y0; cy <= y1; ++cy)
    for (int32_t cx = x0; cx <= x1; ++cx) {
      // Ascending indices: a touching block ends the cell, a spaced one may yet be followed by a touching one.
      for (int32_t node = Cells_.First(TCellKey{Group, cx, cy}); node >= 0; node = Cells_.Next(node)) {
        const int32_t i = Cells_.BlockOf(node);
        if (i >= bestTouch) break;
        const TPDFTextFunnelBlock& b = Blocks_[static_cast<size_t>(i)];
        if (canTouch && touch > Distance(b.P2, S)) {
          bestTouch = i;
          break;
        }
        if (i < bestSpaced && canSpace && continues(b)) bestSpaced = i;
      }
    }
  // Runs that start inside a block on exactly its baseline.
  const TCellKey lineKey = LineKeyOf(Group, S.y);
  const TCellIndex::TListInfo* line = canTouch ? Lines_.Info(lineKey) : nullptr;
  if (line && line->Lo < S.x && S.x < line->Hi && ScanSteps_ + line->Count <= kMaxFunnelScanSteps) {
    ScanSteps_ += line->Count;
    for (int32_t node = Lines_.First(lineKey); node >= 0; node = Lines_.Next(node)) {
      const int32_t i = Lines_.BlockOf(node);
      if (i >= bestTouch) break;
      const TPDFTextFunnelBlock& b = Blocks_[static_cast<size_t>(i)];
      if (b.P1.x < S.x && S.x < b.P2.x) {
        bestTouch = i;
        break;
      }
    }
  }
  // The open block, found where the cells and its line would hold it.
  if (Open_ >= 0 && Open_ < bestTouch && BlockGroup_[static_cast<size_t>(Open_)] == Group) {
    const TPDFTextFunnelBlock& b = Blocks_[static_cast<size_t>(Open_)];
    const double d = Distance(b.P2, S);
    const bool touching = canTouch && touch > d;
    if ((touching || (Open_ < bestSpaced && canSpace && continuesAt(b, d))) && std::isfinite(b.P2.x) &&
        std::isfinite(b.P2.y)) {
      const int32_t bx = CellCoordinate(b.P2.x), by = CellCoordinate(b.P2.y);
      if (x0 <= bx && bx <= x1 && y0 <= by && by <= y1) (touching ? bestTouch : bestSpaced) = Open_;
    }
    // Its line is the one of its end's height (-0 and 0 are one).
    if (Open_ < bestTouch && canTouch && b.P2.y == S.y && b.P1.x < S.x && S.x < b.P2.x &&
        ScanSteps_ < kMaxFunnelScanSteps) {
      ++ScanSteps_;
      bestTouch = Open_;
    }
  }
  if (bestTouch != INT32_MAX) {
    Touching = bestTouch;
    return;
  }
  Spaced = bestSpaced == INT32_MAX ? -1 : bestSpaced;
}

void TPDFTextFunnel::Extend(TPDFTextFunnelBlock& B, std::u16string_view Text, bool Space, double SpaceAt) {
  const size_t extra = Text.size() + (Space ? 1 : 0);
  if (size_t(B.At) + B.Length == Store_.Text.size()) {
    // The last text in the stores grows where it is.
    if (Space) {
      Store_.Text.push_back(u' ');
      Store_.Positions.push_back(SpaceAt);
    }
    Store_.Text.insert(Store_.Text.end(), Text.begin(), Text.end());
    Store_.Positions.insert(Store_.Positions.end(), N_.begin(), N_.begin() + static_cast<ptrdiff_t>(Text.size()));
    B.Length += static_cast<uint32_t>(extra);
    B.Room = B.Length;
    return;
  }
  MakeRoom(B, extra);
  char16_t* text = Store_.Text.data() + B.At + B.Length;
  double* positions = Store_.Positions.data() + B.At + B.Length;
  if (Space) {
    *text++ = u' ';
    *positions++ = SpaceAt;
  }
  std::copy_n(Text.data(), Text.size(), text);
  std::copy_n(N_.data(), Text.size(), positions);
  B.Length += static_cast<uint32_t>(extra);
}

void TPDFTextFunnel::MakeRoom(TPDFTextFunnelBlock& B, size_t Extra) {
  const size_t need = size_t(B.Length) + Extra;
  if (need <= B.Room) return;
  const size_t end = Store_.Text.size();
  if (size_t(B.At) + B.Room == end) {
    // The last text in the stores grows where it is.
    Store_.Text.resize(B.At + need);
    Store_.Positions.resize(B.At + need);
    B.Room = static_cast<uint32_t>(need);
    return;
  }
  // Text followed by another block's moves to the end, with as much room
  // again, so that a block that keeps growing moves a few times at most.
  const size_t room = std::max<size_t>(2 * need, 16);
  Store_.Text.resize(end + room);
  Store_.Positions.resize(end + room);
  std::copy_n(Store_.Text.data() + B.At, B.Length, Store_.Text.data() + end);
  std::copy_n(Store_.Positions.data() + B.At, B.Length, Store_.Positions.data() + end);
  B.At = static_cast<uint32_t>(end);
  B.Room = static_cast<uint32_t>(room);
}

std::string_view TPDFTextFunnel::Keep(std::string_view Text) {
  auto it = Names_.find(Text);
  if (it == Names_.end()) it = Names_.emplace(Text).first;
  return *it;
}

bool TPDFTextFunnel::Overlaps(const TPDFPoint& C) const {
  // Only with DropOverlaps, which no page text request sets: a plain scan.
  for (const TPDFTextFunnelBlock& b : Blocks_)
    if (b.P1.x <= C.x && C.x <= b.P3.x && b.P1.y <= C.y && C.y <= b.P3.y) return true;
  return false;
}

TPDFTextFunnel::TKeyEntry& TPDFTextFunnel::KeyOf(const TPDFMatrix& M) {
  const double m[4] = {M.a, M.b, M.c, M.d};
  uint64_t h = 0;
  for (double v : m) {
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    h = (h ^ bits) * 0x9E3779B97F4A7C15ull;
  }
  const size_t slot = static_cast<size_t>(h >> 32) % kKeyEntries;
  CurrentKey_ = static_cast<int32_t>(slot);
  TKeyEntry& e = Keys_[slot];
  if (e.Generation != 0 && std::memcmp(e.Matrix, m, sizeof m) == 0) return e;
  char num[kMaxRecordNumberText];
  e.Text.clear();
  for (double v : m) e.Text.append(num, RecordNumberText(v, 4, num));
  std::memcpy(e.Matrix, m, sizeof m);
  e.AlongX = M.b == 0 && M.a > 0;
  e.Scale = std::sqrt(M.a * M.a + M.b * M.b);
  e.Dir = {1, 0};
  if (!e.AlongX && e.Scale > 0 && std::isfinite(e.Scale)) e.Dir = {M.a / e.Scale, M.b / e.Scale};
  e.DirectionText.clear();
  if (PlainLines) {
    // The way the line runs, to a hundredth of a radian or so.
    const double length = std::sqrt(M.a * M.a + M.b * M.b);
    if (length > 0 && std::isfinite(length))
      for (double v : {M.a / length, M.b / length}) {
        e.DirectionText.append(num, RecordNumberText(v, 2, num));
        e.DirectionText += ',';
      }
  }
  e.Kept = {};
  e.Generation = ++KeyGeneration_;
  return e;
}

void TPDFTextFunnel::CaptureText(const TPDFMatrix& M, std::u16string_view Text, std::span<const double> Positions,
                                 double X, double Y, double Width, double Height, double E, std::string_view FontName,
                                 const TPDFTextColor& Color, bool Vertical) {
  // 1. The transformation key: the last run's, while the matrix is equal.
  if (CurrentKey_ < 0) {
    KeyOf(M);
  } else {
    const double* k = Keys_[static_cast<size_t>(CurrentKey_)].Matrix;
    if (M.a != k[0] || M.b != k[1] || M.c != k[2] || M.d != k[3]) KeyOf(M);
  }
  TKeyEntry& key = Keys_[static_cast<size_t>(CurrentKey_)];
  const std::string& blockKey = key.Text;
  // 2. Positions relative to the first character (of Positions, from
  // which the area may cut some off).
  if (Positions.size() < Text.size()) Text = Text.substr(0, Positions.size());
  const size_t n = Text.size();
  // 3. and 4. The capture area.
  if (AreaEnabled) {
    const TPDFPoint S = Apply(M, X, Y);
    if (S.y > AreaTop || S.y < AreaBottom) return;
    if (!TrimToArea) {
      if (S.x < AreaLeft || S.x > AreaRight) return;
    } else {
      if (!(AreaBottom < S.y && S.y < AreaTop)) return;
      Rel_.resize(n);
      for (size_t i = 0; i < n; ++i) Rel_[i] = Positions[i] - Positions[0];
      size_t first = n, last = 0;
      for (size_t i = 0; i < n; ++i) {
        double x = Rel_[i] * M.a + S.x;
        if (AreaLeft < x && x < AreaRight) {
          if (first == n) first = i;
          last = i;
        }
      }
      if (first == n) return;
      Width = last + 1 < n ? Rel_[last + 1] - Rel_[first] : Width - Rel_[first];
      X += Rel_[first];
      Cut_.assign(Text.substr(first, last - first + 1));
      Text = Cut_;
      Positions = Positions.subspan(first);
    }
  }
  const size_t count = Text.size();
  // 7. (early) Corners: a run wholly outside the page box is not on the page.
  const TPDFPoint P1 = Apply(M, X, Y), P2 = Apply(M, X + Width, Y), P3 = Apply(M, X + Width, Y + Height),
                  P4 = Apply(M, X, Y + Height);
  if (HasPageBox_ && !(P1.x >= BoxLeft_ && P1.x <= BoxRight_ && P1.y >= BoxBottom_ && P1.y <= BoxTop_)) {
    const TPDFPoint from = Apply(M, X, Y + Height / 2), to = Apply(M, X + Width, Y + Height / 2);
    if (RunOffPage({BoxLeft_, BoxBottom_, BoxRight_, BoxTop_}, from.x, from.y, to.x, to.y, std::fabs(E))) return;
  }
  // 5. Overlaps.
  if (DropOverlaps) {
    if (Text.find_first_not_of(u' ') == std::u16string_view::npos) return;
    if (Overlaps(Apply(M, X + Width / 2, Y + Height / 2))) return;
  }
  // Hostile pages: the capture stops growing here.
  if (Characters_ + count + 1 > kMaxFunnelCharacters) return;
  // The same text again at (nearly) the same place is a repeat, not more text.
  const double tolerance = E * kRepeatTolerance;
  const bool checkRepeat = count > 0 && tolerance > 0 && std::isfinite(tolerance) && std::isfinite(P1.x) &&
                           std::isfinite(P1.y) && !IsBlankTextFast(Text);
  if (checkRepeat && !RepeatsReady_) {
    // The grid covers the page box, or the page, where most runs start.
    if (HasPageBox_)
      Repeats_.Reset(BoxLeft_, BoxBottom_, BoxRight_, BoxTop_);
    else
      Repeats_.Reset(0, 0, PageWidth > 0 ? PageWidth : 612, PageHeight > 0 ? PageHeight : 792);
    RepeatsReady_ = true;
  }
  if (checkRepeat) {
    size_t budget = kMaxFunnelScanSteps > RepeatSteps_ ? kMaxFunnelScanSteps - RepeatSteps_ : 0;
    const size_t before = budget;
    const bool repeat = Repeats_.Find(static_cast<uint32_t>(count), P1.x, P1.y, P2.x, P2.y, tolerance, budget,
                                      [&](const TRepeatedRuns::TRun& k) {
                                        const std::u16string_view t = Blocks_[static_cast<size_t>(k.Block)].Text();
                                        return k.Offset + k.Length <= t.size() && t.substr(k.Offset, k.Length) == Text;
                                      });
    RepeatSteps_ += before - budget;
    if (repeat) return;
  }
  // 6. The merge search, in the group of the run's key, colour, font and
  // direction. The font name is the record's own text, whose place tells
  // the entry; the colour text is short.
  auto holds = [&](const TGroupEntry& e) {
    return e.Group >= 0 && e.KeyGeneration == key.Generation && e.Vertical == Vertical && SameText(e.Font, FontName) &&
           SameText(e.Color, Color.Text);
  };
  const bool same = holds(GroupEntries_[LastGroupEntry_]);
  if (!same) {
    // The colour text's first and last four bytes (most are "#RRGGBB").
    const std::string_view c = Color.Text;
    uint64_t colorBits = c.size();
    if (c.size() >= 4) {
      uint32_t head, tail;
      std::memcpy(&head, c.data(), 4);
      std::memcpy(&tail, c.data() + c.size() - 4, 4);
      colorBits ^= uint64_t(head) << 32 ^ uint64_t(tail) << 8;
    } else {
      for (char ch : c) colorBits = colorBits << 8 ^ static_cast<unsigned char>(ch);
    }
    const uint64_t hash = ((key.Generation * 2 + Vertical) ^ reinterpret_cast<uintptr_t>(FontName.data()) ^
                           uint64_t(FontName.size()) << 48 ^ colorBits) *
                          0x9E3779B97F4A7C15ull;
    LastGroupEntry_ = static_cast<size_t>(hash >> 32) % kGroupEntries;
  }
  TGroupEntry& groupEntry = GroupEntries_[LastGroupEntry_];
  if (!same && !holds(groupEntry)) {
    groupEntry.Group = GroupOf(FontName, Color.Text, blockKey, key.DirectionText, Vertical);
    groupEntry.KeyGeneration = key.Generation;
    groupEntry.Vertical = Vertical;
    groupEntry.Font.assign(FontName);
    groupEntry.Color = Color.Text;
    groupEntry.KeptFont = groupEntry.KeptColor = {};
  }
  const int32_t group = groupEntry.Group;
  // The run's direction along its baseline.
  const bool alongX = key.AlongX;
  const double scale = key.Scale;
  const TPDFPoint dir = key.Dir;
  int32_t match = -1;
  bool spaced = false, close = false;
  const TPDFPoint S = P1;
  if (MergeAllowed) {
    const double reach = E * SpaceGapRatio / 0.7;
    int32_t touching, continuing;
    FindMatches(group, S, E, reach, alongX, dir, touching, continuing);
    match = touching;
    if (match < 0 && continuing >= 0) {
      match = continuing;
      spaced = true;
      const TPDFPoint& end = Blocks_[static_cast<size_t>(match)].P2;
      const double off = alongX ? std::fabs(end.y - S.y) : std::fabs(dir.x * (S.y - end.y) - dir.y * (S.x - end.x));
      // Off the line (a super- or subscript, or back from one) the gap along it counts.
      const double gap = off < 2 ? Distance(end, S) : std::fabs(dir.x * (S.x - end.x) + dir.y * (S.y - end.y));
      close = gap < reach * 0.15;
    }
  }
  // 7. Character positions, measured along the line of the block the run joins (or starts).
  const bool joins = match >= 0 && !(spaced && !close && OneItemPerWord);
  const TPDFTextFunnelBlock* line = joins ? &Blocks_[static_cast<size_t>(match)] : nullptr;
  N_.resize(count);
  if (alongX && (!line || line->AlongX)) {
    for (size_t i = 0; i < count; ++i) N_[i] = (Positions[i] - Positions[0]) * M.a + P1.x;
  } else {
    const TPDFPoint lineDir = line ? line->Dir : dir;
    const double start = line ? LinePosition(*line, P1) : P1.x;
    const double step = scale * (dir.x * lineDir.x + dir.y * lineDir.y);
    for (size_t i = 0; i < count; ++i) N_[i] = start + (Positions[i] - Positions[0]) * step;
  }
  // 8. Joining.
  int32_t kept = -1;
  uint32_t keptOffset = 0;
  if (joins) {
    // The block the run joins is open until another block takes a capture.
    if (match != Open_) {
      CloseOpenBlock();
      UnindexBlock(match);
      Open_ = match;
    }
    TPDFTextFunnelBlock& b = Blocks_[static_cast<size_t>(match)];
    const double end = LinePosition(b, b.P2);
    const bool space = spaced && !close;
    kept = match;
    keptOffset = b.Length + (space ? 1 : 0);
    Extend(b, Text, space, end);
    if (spaced && close && OneItemPerWord && count > 0) Store_.Positions[b.At + keptOffset] = end;
    Characters_ += count + (space ? 1 : 0);
    b.P2 = P2;
    b.P3 = P3;
  } else {
    if (Blocks_.size() >= kMaxFunnelBlocks) return;
    CloseOpenBlock();
    if (key.Kept.data() == nullptr) key.Kept = Keep(blockKey);
    if (groupEntry.KeptFont.data() == nullptr) {
      groupEntry.KeptFont = Keep(FontName);
      groupEntry.KeptColor = Keep(Color.Text);
    }
    // Copied from a made block: clearing one in place takes a string instruction whose start costs more.
    static const TPDFTextFunnelBlock kFresh{};
    TPDFTextFunnelBlock& b = Blocks_.emplace_back(kFresh);
    b.P1 = P1;
    b.P2 = P2;
    b.P3 = P3;
    b.P4 = P4;
    // The new text goes at the end of the stores.
    b.Store = &Store_;
    b.At = static_cast<uint32_t>(Store_.Text.size());
    b.Length = b.Room = static_cast<uint32_t>(count);
    Store_.Text.insert(Store_.Text.end(), Text.begin(), Text.end());
    Store_.Positions.insert(Store_.Positions.end(), N_.begin(), N_.end());
    b.FontName = groupEntry.KeptFont;
    b.BlockKey = key.Kept;
    b.ColorText = groupEntry.KeptColor;
    b.FontSize = E;
    if (E > MaxFontSize_) MaxFontSize_ = E;
    b.Vertical = Vertical;
    b.Dir = dir;
    b.AlongX = alongX;
    b.Upright = alongX && M.d > 0;
    Characters_ += count;
    const int32_t index = static_cast<int32_t>(Blocks_.size() - 1);
    BlockGroup_.push_back(group);
    GroupBlocks_[static_cast<size_t>(group)].push_back(index);
    Open_ = index;
    kept = index;
  }
  if (checkRepeat) Repeats_.Keep(P1.x, P1.y, {kept, keptOffset, static_cast<uint32_t>(count), P1.x, P1.y, P2.x, P2.y});
  // 9.
  MergeAllowed = true;
}

void TPDFTextFunnel::PrepareBlocks() {
  // From the top left corner of the page box.
  const double x0 = BoxLeft(), top = BoxTop();
  for (TPDFTextFunnelBlock& b : Blocks_) {
    if (b.Upright) {
      b.Left = Round32(b.P1.x - x0);
      b.Top = Round32(top - b.P3.y);
      b.Right = Round32(b.P3.x - x0);
      b.Bottom = Round32(top - b.P1.y);
    } else {
      // Turned text: the box that holds its four corners.
      const double left = std::min({b.P1.x, b.P2.x, b.P3.x, b.P4.x}),
                   right = std::max({b.P1.x, b.P2.x, b.P3.x, b.P4.x});
      const double low = std::min({b.P1.y, b.P2.y, b.P3.y, b.P4.y}), high = std::max({b.P1.y, b.P2.y, b.P3.y, b.P4.y});
      b.Left = Round32(left - x0);
      b.Top = Round32(top - high);
      b.Right = Round32(right - x0);
      b.Bottom = Round32(top - low);
    }
    b.Height = Saturate32(int64_t(b.Bottom) - b.Top);
    b.Prev = -1;
    b.Next = -1;
    b.CenterY = Saturate32(int64_t(Round32(b.Height / 2.0)) + b.Top);
  }
  ListBlocks();
}

void TPDFTextFunnel::ListBlocks() {
  // Blocks of white space only are no text to report.
  Sorted.clear();
  for (size_t i = 0; i < Blocks_.size(); ++i)
    if (!IsBlankTextFast(Blocks_[i].Text())) Sorted.push_back(static_cast<int32_t>(i));
}

}  // namespace pagelore
