#include "content/text_showing.h"

#include <algorithm>
#include <cmath>

#include "content/content_tokenizer.h"
#include "fonts/font_collection.h"
#include "funnel/text_funnel.h"
#include "graphics/operand_stack.h"
#include "structure/parser.h"

namespace pagelore {

namespace {

bool IsSpace(std::u16string_view s) {
  return s.size() == 1 && s[0] == u' ';
}

// The text of a shown code: a simple font's from its table, a composite
// font's appended to Scratch.
std::u16string_view CodeTextOf(const TPDFFontCollectionData& Font, uint32_t Code, std::u16string& Scratch) {
  if (!Font.IsCIDFont) return Font.CodeText(Code & 0xFF);
  Scratch.clear();
  AppendRecordUnicode(Font, Code, Scratch);
  return Scratch;
}

// Whether the shown strings hold a space of their own: then the writer parts
// the words itself, and character spacing only spaces out their letters.
bool ShowsOwnSpace(std::span<const std::string_view> Operands, const TPDFFontCollectionData& Font,
                   TPDFFontCollection& Fonts, TTextShowingScratch& S) {
  for (std::string_view op : Operands) {
    if (op.empty() || (op[0] != '(' && op[0] != '<')) continue;
    const std::string_view bytes = StringTokenBytes(op, S.Bytes);
    if (Font.IsCIDFont) {
      Fonts.SplitCodes(bytes, S.Codes);
    } else {
      S.Codes.assign(bytes.begin(), bytes.end());
      for (uint32_t& c : S.Codes) c &= 0xFF;
    }
    for (uint32_t c : S.Codes)
      if (IsSpace(CodeTextOf(Font, c, S.Ch))) return true;
  }
  return false;
}

// A run inside a span with replacement text: where the span starts and how far it reaches.
[[gnu::noinline]] void MeasureForSpan(TReplacementText& Span, const TPDFMatrix& W, double X, double Y, double Width,
                                      double Height, double E, const TPDFFontCollectionData& Font,
                                      const TPDFGraphicsState& State, bool AsCMYK, bool Vertical) {
  if (!Span.HaveRun) {
    Span.HaveRun = true;
    Span.W = W;
    Span.X = X;
    Span.Y = Y;
    Span.Height = Height;
    Span.E = E;
    Span.FontName = Font.FontName;
    MakeTextColor(State, AsCMYK, Span.Color);
    Span.Vertical = Vertical;
  }
  Span.EndX = W.X(X + Width, Y);
  Span.EndY = W.Y(X + Width, Y);
}

}  // namespace

void FinishReplacementText(TReplacementText& R, TPDFTextFunnel& Funnel) {
  if (R.Active && R.HaveRun && !R.Text.empty()) {
    // The span's extent along the first run's line, in its glyph units.
    const TPDFMatrix& W = R.W;
    const double sx = W.X(R.X, R.Y), sy = W.Y(R.X, R.Y), scale = W.a * W.a + W.b * W.b;
    const double width = scale > 0 ? ((R.EndX - sx) * W.a + (R.EndY - sy) * W.b) / scale : 0.0;
    std::vector<double> positions(R.Text.size());
    for (size_t k = 0; k < positions.size(); ++k) positions[k] = R.X + width * double(k) / double(positions.size());
    Funnel.CaptureText(W, R.Text, positions, R.X, R.Y, width, R.Height, R.E, R.FontName, R.Color, R.Vertical);
  }
  R.Active = R.HaveRun = false;
}

bool ShowTextCapture(std::span<const std::string_view> Operands, TPDFGraphicsState& State, const TPDFMatrix& CTM,
                     TPDFFontCollection& Fonts, TPDFTextFunnel& Funnel, TTextShowingScratch& S, bool Visible,
                     TReplacementText* Span) {
  const TPDFFontCollectionData* font = Fonts.CurrentFont;
  if (!font || State.Tfs == 0) return false;
  // Vertical metrics: the descriptor's, else the font box, kept to a sane height.
  double A = font->Ascent, Dd = font->Descent;
  if (A == 0 && Dd == 0) {
    A = font->FontBBox[1];
    Dd = font->FontBBox[3];
  }
  if (A - Dd > 1500) {
    const double k = 1000 / (A - Dd);
    A *= k;
    Dd *= k;
  }
  if (Funnel.DropDescenders) Dd = 0;
  const TFontProgram* program = font->FontProgram.get();
  const TType3GlyphSet* type3 =
      program && program->Kind() == TFontProgramKind::Type3 ? static_cast<const TType3GlyphSet*>(program) : nullptr;
  const double u = type3 ? 1 : 1000;
  const bool cid = font->IsCIDFont, vertical = cid && font->VerticalWriting;
  // W maps glyph units of the text line to user space. A vertical line runs
  // down the column: its first coordinate goes down, its second to the right.
  TPDFMatrix W = Multiply(State.Tm, CTM);
  TPDFMatrix fontMatrix{0.001, 0, 0, 0.001, 0, 0};
  if (type3) {
    const double* m = type3->FontMatrix;
    fontMatrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
    W = Multiply(fontMatrix, W);
  }
  const double across = State.Tfs * State.Th / (100 * u);
  W = Multiply(
      vertical ? TPDFMatrix{0, -State.Tfs / u, across, 0, 0, 0} : TPDFMatrix{across, 0, 0, State.Tfs / u, 0, 0}, W);
  const double h = type3 ? A - Dd : u;
  const double e0x = W.X(0, 0), e0y = W.Y(0, 0), dx = W.X(0, h) - e0x, dy = W.Y(0, h) - e0y;
  const double E = std::sqrt(dx * dx + dy * dy);

  // Spacing and rise are text-space lengths: in glyph units they go through
  // the size (with its sign, which turns the line round) and, for Type 3
  // fonts, the font's own matrix.
  auto toGlyphUnits = [&](double V, double Scale) {
    if (!type3) return V * u / State.Tfs;
    return Scale != 0 ? V / (State.Tfs * Scale) : 0.0;
  };
  const double charSpacing = toGlyphUnits(State.Tc, fontMatrix.a), wordSpacing = toGlyphUnits(State.Tw, fontMatrix.a);
  // A column's box is one em wide, centred on the pen.
  const double boxY = vertical ? -u / 2 : Dd + toGlyphUnits(State.Ts, fontMatrix.d);
  const double boxHeight = vertical ? u : A - Dd;
  const bool words = Funnel.OneItemPerWord, doubleSpace = Funnel.BreakAtDoubleSpace;
  // Character spacing of at least the font's space advance parts every pair
  // of glyphs: letter-spaced text, or the edge letters of two words that a
  // writer puts in one string and parts by the spacing. Each glyph is then a
  // run as wide as its own advance, so the funnel sees the gaps, and spaces
  // only move the pen.
  const bool letterSpaced = State.Tc > 1 && !ShowsOwnSpace(Operands, *font, Fonts, S);
  // A run of spaced-out letters reaches to the end of its last spacing, as
  // when each letter was a run of its own; other runs end at their last glyph.
  const double trailingGap = State.Tc > 1 && !letterSpaced ? 0.0 : 1.0;
  bool wordGaps = false;
  if (!cid && !type3 && letterSpaced) {
    const double space = font->Unicode[32] == u" " && font->Widths[32] > 0 ? font->Widths[32] : 280.0;
    wordGaps = charSpacing >= space * (1 - 1e-9);
  }
  const TPDFTextColor* color = nullptr;  // made at the first capture
  const bool replaced = Span && Span->Active;
  auto capture = [&](std::u16string_view Text, std::span<const double> Positions, double X, double Width)
      __attribute__((always_inline)) {
    if (!Visible) return;
    if (replaced) {
      MeasureForSpan(*Span, W, X, boxY, Width, boxHeight, E, *font, State, Funnel.ColourAsCMYK, vertical);
      return;
    }
    if (!color) {
      if (Funnel.ColourAsCMYK) {
        MakeTextColor(State, true, S.Color);
        color = &S.Color;
      } else {
        if (!S.HaveFillText || S.FillTextOf != State.FillColor) {
          MakeTextColor(State, false, S.FillText);
          S.FillTextOf = State.FillColor;
          S.HaveFillText = true;
        }
        color = &S.FillText;
      }
    }
    Funnel.CaptureText(W, Text, Positions, X, boxY, Width, boxHeight, E, font->FontName, *color, vertical);
  };

  auto allowMerge = [&](bool Allowed) {
    if (Visible && !replaced) Funnel.SetMergeAllowed(Allowed);
  };
  double P = 0, R = 0, G = 0;
  bool overflow = false;
  // The pending run: T units of text with their positions.
  size_t& T = S.RunLength;
  T = 0;
  auto run = [&] { return std::u16string_view(S.Run.data(), T); };
  auto positions = [&] { return std::span<const double>(S.Positions.data(), T); };
  // Wide word spacing (simple fonts): a space ends the run and is not text.
  const bool wideSpaces = !cid && State.Tw > 1;
  // A simple font's text that only its spaces cut (a word a run, or wide word
  // spacing), as most text is: each code adds its text to the run, or a
  // space ends it.
  const bool plain = !cid && !doubleSpace && !wordGaps && !letterSpaced && font->MaxCodeUnits <= 4;
  for (std::string_view op : Operands) {
    if (op.empty() || (op[0] != '(' && op[0] != '<')) {
      // A TJ adjustment ends the pending run; the next one may join it again.
      const double J = ContentNumber(op);
      if (T > 0) {
        capture(run(), positions(), R, P - R - trailingGap * G);
        T = 0;
        allowMerge(true);
      }
      // A positive adjustment moves back along a line and further down a column.
      if (vertical)
        P += J;
      else if (!type3)
        P -= J;
      else if (fontMatrix.a != 0)
        P -= J / (1000 * fontMatrix.a);
      R = P;
      continue;
    }
    const std::string_view bytes = StringTokenBytes(op, S.Bytes);
    if (plain && T + bytes.size() * 4 <= kMaxFunnelCharacters) {
      // Room for every unit first (none overflows): one step a code.
      if (T + bytes.size() * 4 > S.Run.size()) {
        const size_t room = std::max<size_t>(2 * (T + bytes.size() * 4), 256);
        S.Run.resize(room);
        S.Positions.resize(room);
      }
      char16_t* text = S.Run.data();
      double* at = S.Positions.data();
      for (const char byte : bytes) {
        const unsigned char c = static_cast<unsigned char>(byte);
        const char16_t single = font->SingleUnit[c];
        const bool space = single == u' ';
        G = space ? charSpacing + wordSpacing : charSpacing;
        const double I = font->Widths[c] + G;
        if (space && (wideSpaces || words)) {
          if (T > 0) {
            if (wideSpaces) {
              capture(run(), positions(), R, P - R);
              allowMerge(true);
            } else {
              capture(run(), positions(), R, P - R - trailingGap * G);
              allowMerge(false);
            }
            T = 0;
          } else if (words) {
            allowMerge(false);
          }
          R = P + I;
        } else if (single != TPDFFontCollectionData::kMultiUnit) {
          text[T] = single;
          at[T++] = P;
        } else {
          for (char16_t unit : font->CodeText(c)) {
            text[T] = unit;
            at[T++] = P;
          }
        }
        P += I;
      }
      continue;
    }
    if (cid) {
      Fonts.SplitCodes(bytes, S.Codes);
    } else {
      S.Codes.resize(bytes.size());
      for (size_t i = 0; i < bytes.size(); ++i) S.Codes[i] = static_cast<unsigned char>(bytes[i]);
    }
    for (uint32_t c : S.Codes) {
      std::u16string_view Ch;
      double I;
      if (!cid) {
        Ch = font->CodeText(c);
        G = charSpacing;
        if (IsSpace(Ch)) G += wordSpacing;
        I = font->Widths[c] + G;
      } else {
        Ch = CodeTextOf(*font, c, S.Ch);
        if (Ch.empty() || Ch[0] < u' ') {
          S.Ch.assign(1, u' ');
          Ch = S.Ch;
        }
        G = charSpacing;
        // Metrics belong to CIDs: the code goes through the encoding CMap first.
        const int32_t cidValue =
            font->EncodingCMapIndex >= 0 ? Fonts.CMapLookup(font->EncodingCMapIndex, c) : static_cast<int32_t>(c);
        double w = u;
        if (vertical) {
          const TVerticalMetric* m = font->CIDVerticalMetrics && cidValue >= 0
                                         ? font->CIDVerticalMetrics->Find(static_cast<uint32_t>(cidValue))
                                         : nullptr;
          w = -(m ? m->W1y : font->VerticalMetrics[1]);
        } else if (font->CIDWidths) {
          w = cidValue >= 0 ? font->CIDWidths->WidthOf(static_cast<uint32_t>(cidValue)) : font->CIDWidths->Default;
        }
        I = w + G;
      }
      const bool space = IsSpace(Ch);
      if (doubleSpace && space && T > 0 && S.Run[T - 1] == u' ') {
        // Two spaces in a row end the run before them; what follows starts anew.
        if (!IsSpace(run())) capture(run(), positions(), R, P - R);
        T = 0;
        allowMerge(false);
        R = P + I;
      } else if (wideSpaces && T > 0 && space) {
        capture(run(), positions(), R, P - R);
        T = 0;
        allowMerge(true);
        R = P + I;
      } else if (space && T > 0 && words) {
        capture(run(), positions(), R, P - R - trailingGap * G);
        T = 0;
        allowMerge(false);
        R = P + I;
      } else if (space && T == 0 && words) {
        allowMerge(false);
        R = P + I;
      } else if (wordGaps) {
        if (!space) {
          S.One.assign(Ch.size(), P);
          capture(Ch, S.One, P, I - G);
        }
        allowMerge(true);
        R = P + I;
      } else if (letterSpaced) {
        // Letter-spaced text: every code is a run of its own.
        if (cid) allowMerge(!space || !words);
        S.One.assign(Ch.size(), P);
        capture(Ch, S.One, R, I);
        allowMerge(cid ? !words : true);
        T = 0;
        R = P + I;
      } else if (wideSpaces && space) {
        R = P + I;  // wide word spacing: the space itself is dropped
      } else {
        const size_t n = Ch.size();
        if (T + n > S.Run.size()) {
          const size_t room = std::max<size_t>(2 * (T + n), 256);
          S.Run.resize(room);
          S.Positions.resize(room);
        }
        char16_t* text = S.Run.data() + T;
        double* at = S.Positions.data() + T;
        for (size_t k = 0; k < n; ++k) {
          text[k] = Ch[k];
          at[k] = P;
        }
        T += n;
        // A run this long can never be captured (the funnel drops it): the rest
        // of the shown text ends here rather than making gigabytes of it.
        if (T > kMaxFunnelCharacters) {
          overflow = true;
          break;
        }
      }
      P += I;
    }
    if (overflow) break;
  }
  if (T > 0 && (!IsSpace(run()) || !words)) capture(run(), positions(), R, P - R - trailingGap * G);
  // The text matrix moves by the advance of everything shown: the widths
  // alone give it (a font program's own matrix scales only its outlines),
  // and a negative size turns it round like the glyphs.
  if (vertical) {
    State.Tm = Multiply(TPDFMatrix{1, 0, 0, 1, 0, -State.Tfs * P / u}, State.Tm);
  } else {
    const double tx = State.Tfs * P * fontMatrix.a * State.Th / 100;
    State.Tm = Multiply(TPDFMatrix{1, 0, 0, 1, tx, 0}, State.Tm);
  }
  return true;
}

}  // namespace pagelore
