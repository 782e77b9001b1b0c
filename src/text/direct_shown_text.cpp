// The direct extractor's shown strings and fonts: selecting a font and its
// space, measuring shown bytes, decoding them, the text-showing operators
// and mode 2's record lines.
#include <cmath>
#include <cstdio>

#include "content/font_resource.h"
#include "platform/platform.h"
#include "structure/numbers.h"
#include "structure/parser.h"
#include "text/direct_scan.h"

namespace pagelore {

bool TDirectScan::SelectFont() {
  std::string_view name = H[1].empty() ? H[1] : H[1].substr(1);
  if (Mode == 2) {
    const std::string& base = Owner.LookupBaseFont(Resources, name);
    // Converted once per name: a long name selected millions of times would be converted as often.
    auto [wide, fresh] = WideFontNames.try_emplace(&base);
    if (fresh) wide->second = platform::AnsiToWide(base);
    FontNameWide = &wide->second;
  }
  if (!SelectFontEntry(Fonts, Owner.DirectFonts(), FontDict ? FontDict->Get(name) : nullptr)) return false;
  TPDFFontCollectionData* f = Fonts.CurrentFont;
  if (!f) return false;
  Widths = &f->Widths;
  GlyphUnit = 1.0 / 1000;
  if (const TFontProgram* program = f->FontProgram.get(); program && program->Kind() == TFontProgramKind::Type3)
    GlyphUnit = static_cast<const TType3GlyphSet*>(program)->FontMatrix[0];
  FontSize = IsDirectNumberToken(H[0]) ? ParseRealToken(H[0]) : 12.0;
  SelectSpace();
  return true;
}

void TDirectScan::SelectSpace() {
  TPDFFontCollectionData* f = Fonts.CurrentFont;
  // The choice depends on the record alone; a content stream can select fonts millions of times.
  auto known = SpaceChoices.find(f);
  if (known != SpaceChoices.end()) {
    SpaceCode = known->second.Code;
    SpaceWidth = known->second.Width;
    TJSpaceWidth = known->second.TJWidth;
    return;
  }
  ChooseSpace(f);
  SpaceChoices.emplace(f, TSpaceChoice{SpaceCode, SpaceWidth, TJSpaceWidth});
}

void TDirectScan::ChooseSpace(TPDFFontCollectionData* f) {
  auto isSpace = [&](int c) {
    if (c == 255 && f->LastChar < 255) return true;  // code 255 stands in as a space then
    return f->Unicode[c] == u" ";
  };
  if (f->Unicode[32] == u" ") {
    SpaceCode = 32;
  } else {
    SpaceCode = 32;
    for (int c = 0; c < 256; ++c)
      if (isSpace(c)) {
        SpaceCode = c;
        break;
      }
  }
  double w = W()[SpaceCode];
  // A space without advance (a code that only stands in as one) cannot measure gaps.
  SpaceWidth = isSpace(SpaceCode) && w != 750.0 && w > 0 ? w : 280.0;
  TJSpaceWidth = SpaceWidth;
  if (!(isSpace(SpaceCode) && w != 750.0 && w > 0)) {
    // No space glyph: between the glyphs of a typewriter face (all of one
    // width) a word space is that width, not a proportional font's space.
    // Moves between texts keep the written width: the text before them may
    // be in another face.
    const double pitch = FixedPitch(W());
    if (pitch > 0) TJSpaceWidth = pitch;
  }
}

// The one width of every glyph that has a width, or 0 when they differ
// (or fewer than two glyphs have one).
double TDirectScan::FixedPitch(const std::array<double, 256>& Widths) {
  double pitch = 0;
  int count = 0;
  for (double w : Widths) {
    if (w <= 0 || w == 750.0) continue;
    if (count > 0 && w != pitch) return 0;
    pitch = w;
    ++count;
  }
  return count >= 2 ? pitch : 0;
}

double TDirectScan::StringWidth(std::string_view bytes) {
  double sum = 0;
  TPDFFontCollectionData* f = Fonts.CurrentFont;
  if (f && f->IsCIDFont && f->CIDWidths) {
    // A composite font's widths belong to its CIDs, not to single bytes.
    Fonts.SplitCodes(bytes, WidthCodes);
    for (uint32_t code : WidthCodes) {
      int32_t cid =
          f->EncodingCMapIndex >= 0 ? Fonts.CMapLookup(f->EncodingCMapIndex, code) : static_cast<int32_t>(code);
      sum += (cid >= 0 ? f->CIDWidths->WidthOf(static_cast<uint32_t>(cid)) : f->CIDWidths->Default) + CharSpacing;
      if (code == static_cast<uint32_t>(SpaceCode)) sum += WordSpacing;
    }
    return sum * FontSize * TmScale / 1000.0;
  }
  for (unsigned char b : bytes) {
    sum += W()[b] + CharSpacing;
    if (b == SpaceCode) sum += WordSpacing;
  }
  return sum * FontSize * TmScale / 1000.0;
}

// Mode 0: how far shown bytes move the pen, as drawn: each glyph's width in
// its font's unit at the font size, plus the character spacing and, after
// byte 32 of a simple font, the word spacing, all scaled horizontally. The
// gap tests then see where the text really ended.
double TDirectScan::ShownAdvance(std::string_view bytes) {
  double glyphs = 0, spacing = 0;
  TPDFFontCollectionData* f = Fonts.CurrentFont;
  if (f && f->IsCIDFont) {
    Fonts.SplitCodes(bytes, WidthCodes);
    for (uint32_t code : WidthCodes) {
      double w = 1000;
      if (f->CIDWidths) {
        int32_t cid =
            f->EncodingCMapIndex >= 0 ? Fonts.CMapLookup(f->EncodingCMapIndex, code) : static_cast<int32_t>(code);
        w = cid >= 0 ? f->CIDWidths->WidthOf(static_cast<uint32_t>(cid)) : f->CIDWidths->Default;
      }
      glyphs += w;
    }
    spacing = static_cast<double>(WidthCodes.size()) * CharSpacing;
    return (glyphs / 1000 * FontSize * TmScale + spacing) * HScale;
  }
  for (unsigned char b : bytes) {
    glyphs += W()[b];
    if (b == 32) spacing += WordSpacing;
  }
  spacing += static_cast<double>(bytes.size()) * CharSpacing;
  return (glyphs * GlyphUnit * FontSize * TmScale + spacing) * HScale;
}

// Character spacing of at least a space's advance parts every pair of
// characters: letter-spaced text, or the edge letters of two words that a
// writer puts in one string and parts by the spacing.
bool TDirectScan::LetterSpaced() const {
  const double space = SpaceWidth * TmScale * FontSize / 1000.0;
  return space > 0 && CharSpacing >= space * (1 - 1e-9);
}

// Mode 0: where shown text ends for the gap tests. Spacing that parts words
// is no text: after the last character the gap starts at its glyph.
double TDirectScan::ShownEnd(std::string_view bytes) {
  double advance = ShownAdvance(bytes);
  if (LetterSpaced() && !bytes.empty()) advance -= CharSpacing * HScale;
  return advance;
}

// The shown bytes as text through the current font, appended to text; false
// when no font is selected.
bool TDirectScan::DecodeAppend(std::string_view bytes, std::u16string& text) {
  TPDFFontCollectionData* f = Fonts.CurrentFont;
  if (!f) return false;
  if (text.size() >= kMaxPageTextUnits) return true;
  if (f->IsCIDFont) {
    Fonts.SplitCodes(bytes, Codes);
    for (uint32_t code : Codes) {
      const size_t before = text.size();
      AppendRecordUnicode(*f, code, text);
      // A code that reads as a control character (a space mapped to a tab) is a
      // space, as in modes 3 to 8.
      if (text.size() > before && text[before] > 0 && text[before] < u' ') {
        text.resize(before);
        text += u' ';
      }
      if (text.size() >= kMaxPageTextUnits) break;
    }
  } else {
    for (unsigned char b : bytes) {
      char16_t u = f->SingleUnit[b];
      if (u != TPDFFontCollectionData::kMultiUnit) {
        text.push_back(u);
      } else {
        AppendRecordUnicode(*f, b, text);
        if (text.size() >= kMaxPageTextUnits) break;
      }
    }
  }
  return true;
}

bool TDirectScan::Decode(std::string_view bytes, std::u16string& text) {
  text.clear();
  return DecodeAppend(bytes, text);
}

// Appends Piece, with a space after every character but the last when Spaced.
void TDirectScan::AppendSpaced(const std::u16string& Piece, bool Spaced, std::u16string& Text) {
  if (!Spaced) {
    Text += Piece;
    return;
  }
  for (size_t i = 0; i < Piece.size(); ++i) {
    Text += Piece[i];
    bool pairStart = Piece[i] >= 0xD800 && Piece[i] <= 0xDBFF && i + 1 < Piece.size();
    if (!pairStart && i + 1 < Piece.size()) Text += u' ';
  }
}

// Shows ShownBytes (Tj and the quote operators) at the current position.
bool TDirectScan::Show() {
  const bool spaced = LetterSpaced() && ShownBytes.size() > 1;
  if (Mode == 0 && !spaced) {
    if (!Fonts.CurrentFont) return false;
    BreakIfPending();
    DecodeAppend(ShownBytes, Out);
  } else {
    if (!Decode(ShownBytes, Text)) return false;
    if (spaced) {
      Piece.clear();
      AppendSpaced(Text, true, Piece);
      Text.swap(Piece);
    }
    if (Mode == 0) {
      BreakIfPending();
      Out += Text;
    } else if (Mode == 2) {
      RecordLine(Text, X, Y);
    }
  }
  X += Mode == 0 ? ShownEnd(ShownBytes) : StringWidth(ShownBytes);
  ShownBytes.clear();
  return true;
}

// The quote operators: the next line (as T*), their spacing operands, then the string.
bool TDirectScan::ShowOnNextLine(bool WithSpacing) {
  if (WithSpacing) {
    WordSpacing = DirectNumberOf(H[2]) * TmScale;
    CharSpacing = DirectNumberOf(H[1]) * TmScale;
  }
  X = LineX;
  Y -= Leading * YSign;
  LineY = Y;
  if (Mode == 0 && !EndsWithCrLf(Out)) Out += kCrLf;
  return Show();
}

// TJ: the array's strings, with the spaces its adjustments part them by.
bool TDirectScan::ShowArray() {
  if (!DecodeParts(Text)) {
    TJParts.clear();
    return false;
  }
  if (Mode == 0) {
    BreakIfPending();
    Out += Text;
  } else if (Mode == 2)
    RecordLine(Text, TJStartX, Y);
  TJParts.clear();
  return true;
}

bool TDirectScan::ReadArray() {
  TJStartX = X;
  // Where the last string's glyphs end when its spacing parts words (mode
  // 0): an array that ends with it ends there.
  double inkEnd = 0, lastStart = X;
  bool endsAtInk = false;
  for (;;) {
    std::string_view t = NextToken();
    if (t.empty() || t == "]") break;
    char c = t[0];
    if (c == '(' || c == '<') {
      std::string bytes = t[0] == '(' ? DecodeLiteralString(t) : DecodeHexString(t);
      bool spaced = LetterSpaced() && bytes.size() > 1;
      // Mode 2's advance counts the space code after every byte but the last, as shown.
      double width = Mode == 0 ? ShownAdvance(bytes) : StringWidth(bytes);
      lastStart = X;
      endsAtInk = Mode == 0 && LetterSpaced() && !bytes.empty();
      if (endsAtInk) inkEnd = X + ShownEnd(bytes);
      if (spaced && Mode != 0) {
        char sp = static_cast<char>(SpaceCode);
        width += static_cast<double>(bytes.size() - 1) * StringWidth(std::string_view(&sp, 1));
      }
      if (TJParts.size() < kMaxTJParts) TJParts.push_back({false, spaced, std::move(bytes)});
      X += width;
    } else if (IsDirectNumberToken(t)) {
      double v = ParseRealToken(t);
      endsAtInk = false;
      X += -(v * TmScale * FontSize) / 1000.0 * (Mode == 0 ? HScale : 1.0);
      // A move back to well before the last string (right-to-left text steps
      // back less) goes to another place on the line: as much a gap as one forward.
      const bool elsewhere = X < lastStart - 2 * std::fabs(FontSize * TmScale * (Mode == 0 ? HScale : 1.0));
      if ((-v > TJSpaceWidth / 2 || elsewhere) && TJParts.size() < kMaxTJParts) TJParts.push_back({true, false, {}});
    }
  }
  if (endsAtInk) X = inkEnd;
  return true;
}

bool TDirectScan::DecodeParts(std::u16string& text) {
  if (!Fonts.CurrentFont) return false;
  text.clear();
  std::u16string piece;
  // A guessed space waits for the next text: justified text widens the
  // space it shows, before it or after it, and then the gap adds no second one.
  bool pending = false;
  auto endsWithSpace = [&] {
    return text.empty() ? Mode == 0 && !Out.empty() && Out.back() == u' ' : text.back() == u' ';
  };
  for (const TJPart& part : TJParts) {
    if (text.size() >= kMaxPageTextUnits) break;
    if (part.Space) {
      pending = true;
      continue;
    }
    Decode(part.Bytes, piece);
    if (piece.empty()) continue;
    if (pending && !endsWithSpace() && piece[0] != u' ') text += u' ';
    pending = false;
    AppendSpaced(piece, part.LetterSpaced, text);
  }
  if (pending && !endsWithSpace()) text += u' ';
  return true;
}

void TDirectScan::RecordLine(const std::u16string& text, double x, double y) {
  std::string head =
      TwoDecimalText(x) + "," + TwoDecimalText(y) + "," + FillColorText + "," + TwoDecimalText(FontSize) + ",\"";
  for (char ch : head) Out += static_cast<char16_t>(static_cast<unsigned char>(ch));
  Out += *FontNameWide;
  Out += u"\",\"";
  for (char16_t ch : text) {
    if (ch == u'"') Out += u'\\';
    Out += ch;
  }
  Out += u"\"\r\n";
}

void TDirectScan::SetColor(double r, double g, double b) {
  // Unsigned: components from the file can be huge, and only the low 32 bits are kept.
  auto comp = [](double v) { return static_cast<uint64_t>(RoundToInt64(v * 255.0)); };
  uint64_t value = comp(b) * 65536 + comp(g) * 256 + comp(r);
  char buf[24];
  std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(static_cast<uint32_t>(value)));
  FillColorText = buf;
}

}  // namespace pagelore
