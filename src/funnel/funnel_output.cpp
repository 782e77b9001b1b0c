#include "funnel/funnel_output.h"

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

// Blocks in output order: capture order, or top to bottom and left to right.
void OrderForOutput(TPDFTextFunnel& F) {
  F.PrepareBlocks();
  if (F.OrderBlocks) FunnelListSort(F.Sorted, [&](int32_t a, int32_t b) { return CompareTopLeft(F, a, b); });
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
  const size_t count = OrderBlockRecords(F);
  Text.reserve(RecordRoom(F, true));
  TUnitWriter out(Text);
  TBlockRecord r;
  std::vector<double> widths;
  for (size_t i = 0; i < count; ++i) {
    BlockRecordAt(F, i, r);
    out.Unit(u'"');
    out.Bytes(r.FontName);
    out.Units(u"\",");
    out.Bytes(r.ColorText);
    out.Unit(u',');
    out.Number(r.FontSize, 2);
    out.Unit(u',');
    for (double v : r.Corners) {
      out.Number(v, 4);
      out.Unit(u',');
    }
    out.Unit(u'"');
    out.Escaped(r.Text);
    out.Units(u"\"\r\n");
    if (F.EmitCharWidths) {
      BlockRecordWidths(F, i, widths);
      for (size_t j = 0; j < widths.size(); ++j) {
        if (j > 0) out.Unit(u',');
        out.Number(widths[j], 4);
      }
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
