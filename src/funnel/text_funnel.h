// TPDFTextFunnel: the text runs captured on one page, grouped into blocks.
// A run joins an earlier block when it continues it on the same baseline in
// the same font, colour and transformation; blocks then get integer boxes in
// top-down page coordinates for the outputs.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "funnel/cell_index.h"
#include "funnel/repeated_runs.h"
#include "graphics/graphics_state.h"
#include "graphics/text_colour.h"

namespace pagelore {

struct TPDFPoint {
  double x = 0, y = 0;
};

// The text of every block, and the user-space x of each of its characters
// (one position per unit of text), kept in two lists that grow for the whole
// page instead of two lists per block.
struct TPDFTextStore {
  std::vector<char16_t> Text;
  std::vector<double> Positions;
};

struct TPDFTextFunnelBlock {
  // User space: P1 start of the baseline box, P2 its end, P3 top right, P4 top left.
  TPDFPoint P1, P2, P3, P4;
  // Views into the funnel's stores: valid until the next capture.
  std::u16string_view Text() const { return {Store->Text.data() + At, Length}; }
  std::span<const double> Positions() const { return {Store->Positions.data() + At, Length}; }
  // Names of the first run, kept by the funnel for the page.
  std::string_view FontName;
  std::string_view BlockKey;
  std::string_view ColorText;
  double FontSize = 0;
  bool Vertical = false;  // a column of vertical writing, read top to bottom
  // The first run's direction: the unit vector of its baseline; AlongX when
  // that is the x axis, Upright when the glyphs also stand up (y upwards).
  TPDFPoint Dir{1, 0};
  bool AlongX = true, Upright = true;
  // Set by PrepareBlocks: the box in top-down page coordinates.
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
  int32_t Height = 0;
  int32_t Prev = -1, Next = -1;  // line links of the layout (sorted-view indices)
  bool Written = false;
  int32_t CenterY = 0;
  // Where the text lies in the stores: Length units from At, with Room for
  // more before the next block's text.
  const TPDFTextStore* Store = nullptr;
  uint32_t At = 0, Length = 0, Room = 0;
};

// Text that shows nothing: empty, or white space only.
bool IsBlankText(std::u16string_view Text);
inline bool IsBlankTextFast(std::u16string_view Text) {
  // Most text starts with a printable character.
  if (!Text.empty() && Text[0] > u' ' && Text[0] < 0x7F) return false;
  return IsBlankText(Text);
}

// Where P lies along the block's line, as a user-space x: x itself for text
// along the x axis, else the block's start x plus the distance along its direction.
inline double LinePosition(const TPDFTextFunnelBlock& B, const TPDFPoint& P) {
  if (B.AlongX) return P.x;
  return B.P1.x + ((P.x - B.P1.x) * B.Dir.x + (P.y - B.P1.y) * B.Dir.y);
}

// The funnel's list sort, a quicksort whose order of equal items is part of
// the output. Compare returns -1, 0 or 1. Sub-ranges are kept on a list
// rather than recursed into: they are independent, so the result is the
// same. A pathological input that would make it quadratic is sorted stably
// instead, which differs only in the order of equal items.
template <class T, class TCompare>
void FunnelListSort(std::vector<T>& Items, TCompare Compare) {
  const int64_t count = static_cast<int64_t>(Items.size());
  if (count < 2) return;
  const std::vector<T> original = Items;
  const uint64_t budget = 64 * static_cast<uint64_t>(count) * (1 + static_cast<uint64_t>(std::log2(double(count))));
  uint64_t comparisons = 0;
  auto cmp = [&](const T& a, const T& b) {
    ++comparisons;
    return Compare(a, b);
  };
  std::vector<std::pair<int64_t, int64_t>> ranges{{0, count - 1}};
  while (!ranges.empty()) {
    auto [L, R] = ranges.back();
    ranges.pop_back();
    int64_t I, J;
    do {
      I = L;
      J = R;
      const T pivot = Items[static_cast<size_t>((L + R) / 2)];
      do {
        while (I < R && cmp(Items[static_cast<size_t>(I)], pivot) < 0) ++I;
        while (J > L && cmp(Items[static_cast<size_t>(J)], pivot) > 0) --J;
        if (I <= J) {
          std::swap(Items[static_cast<size_t>(I)], Items[static_cast<size_t>(J)]);
          ++I;
          --J;
        }
      } while (I <= J);
      if (comparisons > budget) {
        Items = original;
        std::stable_sort(Items.begin(), Items.end(), [&](const T& a, const T& b) { return Compare(a, b) < 0; });
        return;
      }
      if (L < J) ranges.emplace_back(L, J);
      L = I;
    } while (I < R);
  }
}

// Hostile pages cannot grow the capture past these; runs beyond them are dropped.
constexpr size_t kMaxFunnelBlocks = 200000;
constexpr size_t kMaxFunnelCharacters = size_t(4) << 20;
// Blocks looked at one by one (huge text that the cells cannot narrow down,
// runs inside long baselines) per capture; past it those searches find nothing.
constexpr size_t kMaxFunnelScanSteps = size_t(1) << 26;

class TPDFTextFunnel {
 public:
  TPDFTextFunnel();
  TPDFTextFunnel(const TPDFTextFunnel&) = delete;
  TPDFTextFunnel& operator=(const TPDFTextFunnel&) = delete;

  void ClearCapture();
  // Back to the state of a new funnel, options and all, keeping the room its
  // lists have grown to: the next page fills them without growing them again.
  void Reset();
  // About how many bytes that room takes.
  size_t KeptBytes() const;
  // Left X, top Y (y upwards), Width to the right, Height down.
  void SetCaptureArea(double X, double Y, double Width, double Height);
  void SetMergeAllowed(bool Allowed) { MergeAllowed = Allowed; }
  // The page's visible box in user space (the crop box): runs wholly outside
  // it are not captured, and the integer boxes and mirrored coordinates are
  // measured from its corners. Without one they are measured from (0, PageHeight).
  void SetPageBox(double Left, double Bottom, double Right, double Top);
  bool HasPageBox() const { return HasPageBox_; }
  double BoxLeft() const { return HasPageBox_ ? BoxLeft_ : 0; }
  double BoxRight() const { return HasPageBox_ ? BoxRight_ : PageWidth; }
  double BoxTop() const { return HasPageBox_ ? BoxTop_ : PageHeight; }

  // One run: Matrix maps its text-line coordinates (glyph units) to user
  // space; Positions holds the pen position of each character of Text; X, Y,
  // Width and Height are its box in the same units (Y its bottom). Vertical
  // runs (a column of vertical writing) join only vertical blocks.
  void CaptureText(const TPDFMatrix& Matrix, std::u16string_view Text, std::span<const double> Positions, double X,
                   double Y, double Width, double Height, double EffectiveFontSize, std::string_view FontName,
                   const TPDFTextColor& Color, bool Vertical = false);

  // Integer boxes of every block; the sorted view back in capture order,
  // without the blocks whose text is blank.
  void PrepareBlocks();
  // The sorted view alone, for outputs that neither write nor sort by the boxes.
  void ListBlocks();

  size_t BlockCount() const { return Blocks_.size(); }
  const TPDFTextFunnelBlock& Block(size_t I) const { return Blocks_[I]; }
  TPDFTextFunnelBlock& SortedBlock(size_t I) { return Blocks_[static_cast<size_t>(Sorted[I])]; }
  // Block indices in output order.
  std::vector<int32_t> Sorted;

  // Options (the page text request sets them).
  int32_t CoordinateOrigin = 0;
  double UnitScale = 1.0;
  double PageWidth = 0, PageHeight = 0;
  bool OneItemPerWord = false;
  bool EmitCharWidths = false;
  bool MergeAllowed = true;
  double SpaceGapRatio = 0.7;
  bool DisregardFont = false, DisregardColour = false, DisregardBlocks = false;
  // Plain text lines (mode 8): runs join by the direction of their line
  // rather than their whole transformation, and raised or lowered runs
  // (super- and subscripts) within half the line's size join it too.
  bool PlainLines = false;
  bool OrderBlocks = false;
  bool DropDescenders = false;
  bool DropOverlaps = false;
  bool DropDuplicates = false;  // kept for completeness; nothing reads it
  bool BreakAtDoubleSpace = false;
  bool TrimToArea = false;
  bool AreaEnabled = false;
  double AreaLeft = 0, AreaTop = 0, AreaRight = 0, AreaBottom = 0;
  bool ColourAsCMYK = false;
  double LayoutYFactor = 8.0;
  double LayoutXFactor = 5.0;

 private:
  // The merge search finds, among the blocks a run may join, the earliest
  // one in capture order that the run touches or continues. Blocks are
  // indexed by their compatibility group and by where their baseline ends
  // (P2), so a run looks only at the blocks near its start. The block the
  // last capture went into is open: a line shown word by word grows at its
  // end capture after capture, so its end is filed only once another block
  // takes a capture, and until then the search looks at it directly.
  using TCellKey = TCellIndex::TKey;
  // The key of the blocks of Group whose baseline ends exactly at height Y
  // (not NaN), for runs that start inside one of them.
  static TCellKey LineKeyOf(int32_t Group, double Y);
  struct TStringHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };

  int32_t GroupOf(std::string_view FontName, std::string_view ColorText, std::string_view BlockKey,
                  std::string_view DirectionKey, bool Vertical);
  TCellKey CellOf(int32_t Group, const TPDFPoint& P) const;
  void IndexBlock(int32_t I);
  void UnindexBlock(int32_t I);
  // Files the open block's end; no block is open after it.
  void CloseOpenBlock();
  // The earliest block of Group that the run at S touches (pass 1), and
  // the earliest that it continues with a gap within Reach (pass 2); -1 for none.
  // Spaced means on the run's line: within 2 units across its direction Dir
  // (which AlongX says is the x axis).
  void FindMatches(int32_t Group, const TPDFPoint& S, double E, double Reach, bool AlongX, const TPDFPoint& Dir,
                   int32_t& Touching, int32_t& Spaced);
  // Text of a block grown by one capture: a space first when Space.
  void Extend(TPDFTextFunnelBlock& B, std::u16string_view Text, bool Space, double SpaceAt);
  bool Overlaps(const TPDFPoint& C) const;
  // Room in the stores for Extra more units of B's text.
  void MakeRoom(TPDFTextFunnelBlock& B, size_t Extra);
  // Text kept for the page: the view stays valid.
  std::string_view Keep(std::string_view Text);
  // Kept runs, to tell the same text drawn again at nearly the same place.
  TRepeatedRuns Repeats_;
  bool RepeatsReady_ = false;
  double MaxFontSize_ = 0;  // of every block

  bool HasPageBox_ = false;
  double BoxLeft_ = 0, BoxBottom_ = 0, BoxRight_ = 0, BoxTop_ = 0;
  std::vector<TPDFTextFunnelBlock> Blocks_;
  TPDFTextStore Store_;
  // Font names, colour texts and keys of the blocks (nodes do not move).
  std::unordered_set<std::string, TStringHash, std::equal_to<>> Names_;
  std::vector<int32_t> BlockGroup_;
  size_t Characters_ = 0;
  std::unordered_map<std::string, int32_t, TStringHash, std::equal_to<>> Groups_;
  std::vector<std::vector<int32_t>> GroupBlocks_;
  TCellIndex Cells_;
  // Blocks by line (LineKeyOf); a line's bounds hold the x extent of every member.
  TCellIndex Lines_;
  int32_t Open_ = -1;       // the open block: in neither Cells_ nor Lines_
  size_t ScanSteps_ = 0;    // of kMaxFunnelScanSteps
  size_t RepeatSteps_ = 0;  // the same bound, for the repeat search
  // The transformation keys of recent matrices (a page draws with a few, and
  // consecutive runs mostly share one): the key text of the matrix's a, b, c
  // and d, its direction (along x, its length and unit vector), the text of
  // that direction for plain lines, and the key kept for the page once a
  // block needs it. Generation tells one filling of an entry from the next.
  struct TKeyEntry {
    double Matrix[4] = {0, 0, 0, 0};
    bool AlongX = true;
    double Scale = 1;
    TPDFPoint Dir{1, 0};
    std::string Text, DirectionText;
    std::string_view Kept;
    uint64_t Generation = 0;  // 0: never filled
  };
  static constexpr size_t kKeyEntries = 16;
  std::array<TKeyEntry, kKeyEntries> Keys_;
  int32_t CurrentKey_ = -1;  // the last run's entry
  uint64_t KeyGeneration_ = 0;
  // The entry of M, filled when it holds another matrix.
  TKeyEntry& KeyOf(const TPDFMatrix& M);
  // The groups of recent runs by key, colour, font and direction, with the
  // colour and font texts kept for the page once a block needs them.
  struct TGroupEntry {
    int32_t Group = -1;  // -1: empty
    uint64_t KeyGeneration = 0;
    bool Vertical = false;
    std::string Font, Color;
    std::string_view KeptFont, KeptColor;
  };
  static constexpr size_t kGroupEntries = 16;
  std::array<TGroupEntry, kGroupEntries> GroupEntries_;
  size_t LastGroupEntry_ = 0;  // the last run's
  // Scratch of one capture.
  std::string Key_;
  std::vector<double> Rel_, N_;
  std::u16string Cut_;

  TPDFTextFunnel& operator=(TPDFTextFunnel&&) = default;
  // Moves Other's lists here, emptied (for Reset).
  void TakeRoom(TPDFTextFunnel& Other);
};

}  // namespace pagelore
