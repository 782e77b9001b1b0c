/*
 * Writes the blocks captured in a funnel as UTF-16 text, either as comma-separated records or as
 * bare lines. Both formatters empty the output, let the shared ordering step prepare the funnel,
 * then walk its Sorted list and append. Scaling and mirroring happen only while a number is
 * written, so the blocks keep their own coordinates.
 */
#include "text/funnel_output.h"

#include "structure/fixed_point_text.h"
#include "text/text_funnel.h"

namespace pagelore {

namespace {

// Compares exactly: Tops of 10 and 10.1 already decide, and Left counts only when the Tops are
// equal.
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

void AppendBytes(std::u16string& Out, std::string_view Bytes) {
  // Without the unsigned step, a signed char 0xE9 would widen to 0xFFE9 instead of 0x00E9.
  for (char c : Bytes) Out += static_cast<char16_t>(static_cast<unsigned char>(c));
}

void AppendNumber(std::u16string& Out, double V, int Decimals) {
  char buf[kMaxRecordNumberText];
  AppendBytes(Out, std::string_view(buf, RecordNumberText(V, Decimals, buf)));
}

// Carriage returns become spaces and double quotes get a backslash.
void AppendEscaped(std::u16string& Out, std::u16string_view Text) {
  for (char16_t c : Text) {
    if (c == u'\r') {
      Out += u' ';
    } else {
      if (c == u'"') Out += u'\\';
      Out += c;
    }
  }
}

}  // namespace

void FormatBlockList(TPDFTextFunnel& F, std::u16string& Text) {
  Text.clear();
  OrderForOutput(F);
  // Origin 1 mirrors Y, 3 mirrors X, 2 mirrors both; other values mirror neither.
  const bool mirrorX = F.CoordinateOrigin == 2 || F.CoordinateOrigin == 3;
  const bool mirrorY = F.CoordinateOrigin == 1 || F.CoordinateOrigin == 2;
  // Mirrored coordinates run from the page box's right or top edge.
  auto coordinate = [&](double x, double y) {
    double X = x * F.UnitScale, Y = y * F.UnitScale;
    // The box edge is unscaled, so the difference is scaled: right edge 600, x 100 and scale 2
    // give 1000. PageWidth is compared with the scaled X, so it must already be in output units.
    if (mirrorX) X = F.HasPageBox() ? (F.BoxRight() - x) * F.UnitScale : F.PageWidth - X;
    if (mirrorY) Y = F.HasPageBox() ? (F.BoxTop() - y) * F.UnitScale : F.PageHeight - Y;
    AppendNumber(Text, X, 4);
    Text += u',';
    AppendNumber(Text, Y, 4);
    Text += u',';
  };
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    const TPDFTextFunnelBlock& b = F.SortedBlock(i);
    Text += u'"';
    AppendBytes(Text, b.FontName);
    Text += u"\",";
    AppendBytes(Text, b.ColorText);
    Text += u',';
    AppendNumber(Text, b.FontSize, 2);
    Text += u',';
    coordinate(b.P1.x, b.P1.y);
    coordinate(b.P2.x, b.P2.y);
    coordinate(b.P3.x, b.P3.y);
    coordinate(b.P4.x, b.P4.y);
    Text += u'"';
    AppendEscaped(Text, b.Text);
    Text += u"\"\r\n";
    if (F.EmitCharWidths) {
      const size_t n = b.Positions.size();
      // Writing j + 1 < n keeps an empty block from wrapping n - 1 around. Positions 10, 16, 21
      // with the baseline ending at 27 give 6,5,6 at scale 1.
      for (size_t j = 0; j + 1 < n; ++j) {
        AppendNumber(Text, (b.Positions[j + 1] - b.Positions[j]) * F.UnitScale, 4);
        Text += u',';
      }
      // The last character runs to the end of the baseline.
      if (n > 0) AppendNumber(Text, (LinePosition(b, b.P2) - b.Positions[n - 1]) * F.UnitScale, 4);
      Text += u"\r\n";
    }
  }
}

void FormatPlainBlocks(TPDFTextFunnel& F, std::u16string& Text) {
  Text.clear();
  OrderForOutput(F);
  for (size_t i = 0; i < F.Sorted.size(); ++i) {
    AppendEscaped(Text, F.SortedBlock(i).Text);
    Text += u"\r\n";
  }
}

}  // namespace pagelore
