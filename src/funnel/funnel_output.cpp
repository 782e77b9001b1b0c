#include "funnel/funnel_output.h"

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

// Equal texts; the blocks of a font or colour mostly view the one kept text.
bool Same(std::string_view A, std::string_view B) {
  return (A.data() == B.data() && A.size() == B.size()) || A == B;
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

void FormatBlockList(TPDFTextFunnel& F, std::u16string& Text) {
  Text.clear();
  OrderForOutput(F);
  Text.reserve(RecordRoom(F, true));
  TUnitWriter out(Text);
  const bool mirrorX = F.CoordinateOrigin == 2 || F.CoordinateOrigin == 3;
  const bool mirrorY = F.CoordinateOrigin == 1 || F.CoordinateOrigin == 2;
  // Mirrored coordinates run from the page box's right or top edge. The
  // corners of upright text go round in two x and two y values: each of the
  // four has its own copy of the text written for it.
  TUnitWriter::TNumberMemo memos[4];
  auto coordinate = [&](double x, double y, TUnitWriter::TNumberMemo& MemoX, TUnitWriter::TNumberMemo& MemoY) {
    double X = x * F.UnitScale, Y = y * F.UnitScale;
    if (mirrorX) X = F.HasPageBox() ? (F.BoxRight() - x) * F.UnitScale : F.PageWidth - X;
    if (mirrorY) Y = F.HasPageBox() ? (F.BoxTop() - y) * F.UnitScale : F.PageHeight - Y;
    out.Number(X, 4, MemoX);
    out.Unit(u',');
    out.Number(Y, 4, MemoY);
    out.Unit(u',');
  };
  // A record starts with its font, colour and size, mostly those of the
  // record before: their text is made once for a run of such records.
  std::u16string head;
  std::string_view headFont, headColor;
  uint64_t headSize = 0;
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    const TPDFTextFunnelBlock& b = F.SortedBlock(i);
    const uint64_t size = std::bit_cast<uint64_t>(b.FontSize);
    if (head.empty() || size != headSize || !Same(b.FontName, headFont) || !Same(b.ColorText, headColor)) {
      head.resize(b.FontName.size() + b.ColorText.size() + 4);
      char16_t* h = head.data();
      *h++ = u'"';
      for (char c : b.FontName) *h++ = static_cast<unsigned char>(c);
      *h++ = u'"';
      *h++ = u',';
      for (char c : b.ColorText) *h++ = static_cast<unsigned char>(c);
      *h = u',';
      out.AppendNumber(b.FontSize, 2, head);
      head += u',';
      headFont = b.FontName;
      headColor = b.ColorText;
      headSize = size;
    }
    out.Units(head);
    coordinate(b.P1.x, b.P1.y, memos[0], memos[1]);
    coordinate(b.P2.x, b.P2.y, memos[2], memos[1]);
    coordinate(b.P3.x, b.P3.y, memos[2], memos[3]);
    coordinate(b.P4.x, b.P4.y, memos[0], memos[3]);
    out.Unit(u'"');
    out.Escaped(b.Text());
    out.Units(u"\"\r\n");
    if (F.EmitCharWidths) {
      const std::span<const double> positions = b.Positions();
      const size_t n = positions.size();
      for (size_t j = 0; j + 1 < n; ++j) {
        out.Number((positions[j + 1] - positions[j]) * F.UnitScale, 4);
        out.Unit(u',');
      }
      // The last character runs to the end of the baseline.
      if (n > 0) out.Number((LinePosition(b, b.P2) - positions[n - 1]) * F.UnitScale, 4);
      out.Units(u"\r\n");
    }
  }
  out.Flush();
}

void FormatPlainBlocks(TPDFTextFunnel& F, std::u16string& Text) {
  Text.clear();
  OrderForOutput(F);
  Text.reserve(RecordRoom(F, false));
  TUnitWriter out(Text);
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    // No quotes around the text, so none inside it are escaped.
    out.Plain(F.SortedBlock(i).Text());
    out.Units(u"\r\n");
  }
  out.Flush();
}

}  // namespace pagelore
