#include "funnel/funnel_output.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string_view>

#include "funnel/text_funnel.h"
#include "funnel/unit_writer.h"
#include "structure/fixed_point_text.h"

namespace pagelore {

namespace {

int CompareTopLeft(const TPDFTextFunnel& F, int32_t A, int32_t B) {
  const TPDFTextFunnelBlock &a = F.Block(static_cast<size_t>(A)), &b = F.Block(static_cast<size_t>(B));
  if (a.Top != b.Top) return a.Top < b.Top ? -1 : 1;
  if (a.Left != b.Left) return a.Left < b.Left ? -1 : 1;
  return 0;
}

// Blocks in output order: capture order, or top to bottom and left to right
// (by the integer boxes, which only that order needs).
void OrderForOutput(TPDFTextFunnel& F) {
  if (!F.OrderBlocks) {
    F.ListBlocks();
    return;
  }
  F.PrepareBlocks();
  FunnelListSort(F.Sorted, [&](int32_t a, int32_t b) { return CompareTopLeft(F, a, b); });
}

// Room for the records of the sorted view, so that the result grows once:
// each block's text, its fields and numbers, and its widths.
size_t RecordRoom(TPDFTextFunnel& F, bool Records) {
  size_t room = 0;
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    const TPDFTextFunnelBlock& b = F.SortedBlock(i);
    room += b.Length + 2;
    if (!Records) continue;
    room += b.FontName.size() + b.ColorText.size() + 100;
    if (F.EmitCharWidths) room += b.Length * 8 + 2;
  }
  return room;
}

// The same view of a kept text.
bool SameView(std::string_view A, std::string_view B) {
  return A.data() == B.data() && A.size() == B.size();
}

}  // namespace

size_t OrderBlockRecords(TPDFTextFunnel& F) {
  OrderForOutput(F);
  return F.Sorted.size();
}

void BlockRecordAt(TPDFTextFunnel& F, size_t I, TBlockRecord& R) {
  const TPDFTextFunnelBlock& b = F.SortedBlock(I);
  const bool mirrorX = F.CoordinateOrigin == 2 || F.CoordinateOrigin == 3;
  const bool mirrorY = F.CoordinateOrigin == 1 || F.CoordinateOrigin == 2;
  // Mirrored coordinates run from the page box's right or top edge.
  auto coordinate = [&](const TPDFPoint& P, double* Out) {
    double X = P.x * F.UnitScale, Y = P.y * F.UnitScale;
    if (mirrorX) X = F.HasPageBox() ? (F.BoxRight() - P.x) * F.UnitScale : F.PageWidth - X;
    if (mirrorY) Y = F.HasPageBox() ? (F.BoxTop() - P.y) * F.UnitScale : F.PageHeight - Y;
    Out[0] = X;
    Out[1] = Y;
  };
  R.FontName = b.FontName;
  R.ColorText = b.ColorText;
  R.FontSize = b.FontSize;
  coordinate(b.P1, R.Corners);
  coordinate(b.P2, R.Corners + 2);
  coordinate(b.P3, R.Corners + 4);
  coordinate(b.P4, R.Corners + 6);
  R.Text = b.Text();
}

void BlockRecordWidths(TPDFTextFunnel& F, size_t I, std::vector<double>& Widths) {
  const TPDFTextFunnelBlock& b = F.SortedBlock(I);
  const std::span<const double> positions = b.Positions();
  const size_t n = positions.size();
  Widths.resize(n);
  for (size_t j = 0; j + 1 < n; ++j) Widths[j] = (positions[j + 1] - positions[j]) * F.UnitScale;
  // The last character runs to the end of the baseline.
  if (n > 0) Widths[n - 1] = (LinePosition(b, b.P2) - positions[n - 1]) * F.UnitScale;
}

namespace {

// The four corners of a block's record, each x and y followed by a comma.
// Mirrored coordinates run from the page box's right or top edge. The
// corners of upright text go round in two x and two y values: each of the
// four has its own copy of the text written for it.
template <class TUnit>
[[gnu::noinline]] void WriteCornersOneByOne(TRecordWriter<TUnit>& Out, const TPDFTextFunnel& F,
                                            const TPDFTextFunnelBlock& B, bool MirrorX, bool MirrorY,
                                            typename TRecordWriter<TUnit>::TNumberMemo* Memos) {
  const TPDFPoint* corners[4] = {&B.P1, &B.P2, &B.P3, &B.P4};
  constexpr int kMemoX[4] = {0, 2, 2, 0}, kMemoY[4] = {1, 1, 3, 3};
  for (int k = 0; k < 4; ++k) {
    const double x = corners[k]->x, y = corners[k]->y;
    double X = x * F.UnitScale, Y = y * F.UnitScale;
    if (MirrorX) X = F.HasPageBox() ? (F.BoxRight() - x) * F.UnitScale : F.PageWidth - X;
    if (MirrorY) Y = F.HasPageBox() ? (F.BoxTop() - y) * F.UnitScale : F.PageHeight - Y;
    TUnit* o = Out.Room(TRecordWriter<TUnit>::kPairRoom);
    o = Out.NumberAt(o, X, 4, Memos[kMemoX[k]]);
    *o++ = TUnit(',');
    o = Out.NumberAt(o, Y, 4, Memos[kMemoY[k]]);
    *o++ = TUnit(',');
    Out.Commit(o);
  }
}

// The same for a block whose corners share two x and two y values (upright
// text, mostly): the four numbers worked out once each.
template <class TUnit>
void WriteCorners(TRecordWriter<TUnit>& Out, const TPDFTextFunnel& F, const TPDFTextFunnelBlock& B, bool MirrorX,
                  bool MirrorY, typename TRecordWriter<TUnit>::TNumberMemo* Memos) {
  auto same = [](double A, double C) { return std::bit_cast<uint64_t>(A) == std::bit_cast<uint64_t>(C); };
  if (!same(B.P1.x, B.P4.x) || !same(B.P2.x, B.P3.x) || !same(B.P1.y, B.P2.y) || !same(B.P3.y, B.P4.y)) {
    WriteCornersOneByOne(Out, F, B, MirrorX, MirrorY, Memos);
    return;
  }
  const double scale = F.UnitScale;
  auto coordinateX = [&](double x) {
    const double X = x * scale;
    return !MirrorX ? X : F.HasPageBox() ? (F.BoxRight() - x) * scale : F.PageWidth - X;
  };
  auto coordinateY = [&](double y) {
    const double Y = y * scale;
    return !MirrorY ? Y : F.HasPageBox() ? (F.BoxTop() - y) * scale : F.PageHeight - Y;
  };
  // The memos of the one-by-one writer: P1's x and y, P3's x and y.
  typename TRecordWriter<TUnit>::TNumberMemo &x1 = Memos[0], &y1 = Memos[1], &x3 = Memos[2], &y3 = Memos[3];
  if (!Out.KeepNumber(coordinateX(B.P1.x), 4, x1) || !Out.KeepNumber(coordinateY(B.P1.y), 4, y1) ||
      !Out.KeepNumber(coordinateX(B.P3.x), 4, x3) || !Out.KeepNumber(coordinateY(B.P3.y), 4, y3)) {
    WriteCornersOneByOne(Out, F, B, MirrorX, MirrorY, Memos);
    return;
  }
  using TWriter = TRecordWriter<TUnit>;
  TUnit* o = Out.Room(8 * (TWriter::kNumberRoom + 1));
  auto pair = [&o](const typename TWriter::TNumberMemo& X, const typename TWriter::TNumberMemo& Y) {
    o = TWriter::MemoAt(o, X);
    *o++ = TUnit(',');
    o = TWriter::MemoAt(o, Y);
    *o++ = TUnit(',');
  };
  pair(x1, y1);
  pair(x3, y1);
  pair(x3, y3);
  pair(x1, y3);
  Out.Commit(o);
}

// The widths line of modes 5 and 6: the advance of each character of a
// block's text. On its own, so that the records of modes 3 and 4 keep their
// registers.
template <class TUnit>
[[gnu::noinline]] void WriteWidths(TRecordWriter<TUnit>& Out, const TPDFTextFunnel& F, const TPDFTextFunnelBlock& B) {
  const std::span<const double> positions = B.Positions();
  const size_t n = positions.size();
  // Through a local pointer, a few dozen at a time.
  constexpr size_t kChunk = 32, kChunkRoom = kChunk * (TRecordWriter<TUnit>::kNumberRoom + 1);
  const double scale = F.UnitScale;
  for (size_t j = 0; j + 1 < n;) {
    const size_t end = std::min(n - 1, j + kChunk);
    TUnit* o = Out.Room(kChunkRoom);
    for (; j < end; ++j) {
      o = Out.NumberAt(o, (positions[j + 1] - positions[j]) * scale, 4, kChunkRoom);
      *o++ = TUnit(',');
    }
    Out.Commit(o);
  }
  // The last character runs to the end of the baseline.
  if (n > 0) Out.Number((LinePosition(B, B.P2) - positions[n - 1]) * scale, 4);
  Out.LineEnd();
}

// The records of modes 3 to 6 in the writer's units.
template <class TUnit>
void WriteBlockList(TPDFTextFunnel& F, std::basic_string<TUnit>& Text, TUtf8RecordForm Form) {
  Text.clear();
  OrderForOutput(F);
  Text.reserve(RecordRoom(F, true));
  TRecordWriter<TUnit> out(Text, Form);
  using TMemo = typename TRecordWriter<TUnit>::TNumberMemo;
  const bool mirrorX = F.CoordinateOrigin == 2 || F.CoordinateOrigin == 3;
  const bool mirrorY = F.CoordinateOrigin == 1 || F.CoordinateOrigin == 2;
  TMemo memos[4];
  // A record starts with its font, colour and size, mostly those of one of
  // the records just before (labels switch between a few fonts): the texts
  // of recent ones are kept, found by the kept name and colour texts the
  // blocks view and the size's bits.
  struct THead {
    std::string_view Font, Color;
    uint64_t Size = 0;
    std::basic_string<TUnit> Text;  // empty: none yet
  };
  THead heads[32];
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    const TPDFTextFunnelBlock& b = F.SortedBlock(i);
    const uint64_t size = std::bit_cast<uint64_t>(b.FontSize);
    const uint64_t key =
        reinterpret_cast<uintptr_t>(b.FontName.data()) ^ reinterpret_cast<uintptr_t>(b.ColorText.data()) ^ size;
    THead& h = heads[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 59)];
    if (h.Text.empty() || h.Size != size || !SameView(b.FontName, h.Font) || !SameView(b.ColorText, h.Color)) {
      h.Text.resize(2 * (b.FontName.size() + b.ColorText.size()) + 4);
      TUnit* t = h.Text.data();
      *t++ = TUnit('"');
      t = out.WriteLatin1(b.FontName, t);
      *t++ = TUnit('"');
      *t++ = TUnit(',');
      t = out.WriteLatin1(b.ColorText, t);
      *t++ = TUnit(',');
      h.Text.resize(static_cast<size_t>(t - h.Text.data()));
      out.AppendNumber(b.FontSize, 2, h.Text);
      h.Text += TUnit(',');
      h.Font = b.FontName;
      h.Color = b.ColorText;
      h.Size = size;
    }
    const std::basic_string<TUnit>& head = h.Text;
    out.Units(head);
    WriteCorners(out, F, b, mirrorX, mirrorY, memos);
    out.Unit(u'"');
    out.Escaped(b.Text());
    out.Unit(u'"');
    out.LineEnd();
    if (F.EmitCharWidths) WriteWidths(out, F, b);
  }
  out.Flush();
}

}  // namespace

void FormatBlockList(TPDFTextFunnel& F, std::u16string& Text) {
  WriteBlockList(F, Text, {});
}

void FormatBlockListUtf8(TPDFTextFunnel& F, std::string& Text, TUtf8RecordForm Form) {
  WriteBlockList(F, Text, Form);
}

void FormatPlainBlocks(TPDFTextFunnel& F, std::u16string& Text) {
  Text.clear();
  OrderForOutput(F);
  Text.reserve(RecordRoom(F, false));
  TUnitWriter out(Text);
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    // No quotes around the text, so none inside it are escaped.
    out.Plain(F.SortedBlock(i).Text());
    out.LineEnd();
  }
  out.Flush();
}

}  // namespace pagelore
