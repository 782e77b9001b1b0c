// The direct extractor's shown strings and fonts: selecting a font and its
// space, measuring shown bytes, decoding them, the text-showing operators
// and mode 2's record lines.
#include <algorithm>
#include <cmath>

#include "content/font_resource.h"
#include "graphics/operand_stack.h"
#include "platform/platform.h"
#include "structure/numbers.h"
#include "structure/parser.h"
#include "text/direct_scan.h"
#include "text/unit_counts.h"

namespace pagelore {

bool TDirectScan::SelectFont() {
  const std::string_view token = H[1];
  std::string storage;
  std::string_view name;
  if (Mode == 2) {
    name = NameTokenKey(token, storage);
    const std::string& base = Owner.LookupBaseFont(Resources, name);
    // Converted once per name: a long name selected millions of times would be converted as often.
    auto [wide, fresh] = WideFontNames.try_emplace(&base);
    if (fresh) wide->second = platform::AnsiToWide(base);
    FontNameWide = &wide->second;
  }
  // The record a name selected in these resources is found again without the
  // lookups; only a selection that succeeded is kept.
  uint64_t hash = token.size() ^ reinterpret_cast<uintptr_t>(FontDict);
  for (char ch : token.substr(0, 16)) hash = (hash ^ static_cast<unsigned char>(ch)) * 0x100000001B3ull;
  TFontChoice& choice = FontChoices[static_cast<size_t>(hash ^ (hash >> 29)) % FontChoices.size()];
  if (choice.Record && choice.Fonts == FontDict && choice.Token == token) {
    Fonts.CurrentFont = choice.Record;
  } else {
    if (Mode != 2) name = NameTokenKey(token, storage);
    if (!SelectFontEntry(Fonts, Owner.DirectFonts(), FontDict ? FontDict->Get(name) : nullptr)) return false;
    if (!Fonts.CurrentFont) return false;
    choice.Fonts = FontDict;
    choice.Token.assign(token);
    choice.Record = Fonts.CurrentFont;
  }
  TPDFFontCollectionData* f = Fonts.CurrentFont;
  Widths = &f->Widths;
  WholeWidths = f->WholeWidths;
  GlyphUnit = 1.0 / 1000;
  if (const TFontProgram* program = f->FontProgram.get(); program && program->Kind() == TFontProgramKind::Type3)
    GlyphUnit = static_cast<const TType3GlyphSet*>(program)->FontMatrix[0];
  double size;
  if (PlainNumber(H[0], size))
    FontSize = size;
  else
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
    HaveSpaceGlyph = known->second.Glyph;
    return;
  }
  ChooseSpace(f);
  SpaceChoices.emplace(f, TSpaceChoice{SpaceCode, SpaceWidth, TJSpaceWidth, HaveSpaceGlyph});
}

void TDirectScan::ChooseSpace(TPDFFontCollectionData* f) {
  auto isSpace = [&](int c) {
    if (c == 255 && f->LastChar < 255) return true;  // code 255 stands in as a space then
    // The text " ", looked at in place: every code of a font may be asked.
    const std::u16string& u = f->Unicode[static_cast<size_t>(c)];
    return u.size() == 1 && u[0] == u' ';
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
  HaveSpaceGlyph = isSpace(SpaceCode) && w != 750.0 && w > 0;
  SpaceWidth = HaveSpaceGlyph ? w : 280.0;
  TJSpaceWidth = SpaceWidth;
  if (!HaveSpaceGlyph) {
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

// The word spacing of Spaces spaces, added one after the other (the sum of
// the text's order): counted first, the spaces cost no branch each.
void TDirectScan::AddWordSpacing(double& Spacing, size_t Spaces) const {
  if (Tw != 0)
    for (size_t k = 0; k < Spaces; ++k) Spacing += Tw;
}

// How far shown bytes move the pen along the line, in text space: each
// glyph's width in its font's unit at the font size, plus the character
// spacing and, after byte 32 of a simple font, the word spacing, all scaled
// horizontally. The gap tests then see where the text really ended.
double TDirectScan::TextAdvance(std::string_view bytes) {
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
    spacing = static_cast<double>(WidthCodes.size()) * Tc;
    return (glyphs / 1000 * FontSize + spacing) * HScale;
  }
  const std::array<double, 256>& widths = W();
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  size_t i = 0;
  if (WholeWidths && n >= 16 && n <= (size_t(1) << 22)) {
    // Whole widths below 2^30, fewer than 2^22 of them: every partial sum is
    // exact, so four running sums give the one sum (and the adds of a long
    // string do not each wait on the one before).
    double sum[4] = {0, 0, 0, 0};
    for (; i + 4 <= n; i += 4) {
      sum[0] += widths[b[i]];
      sum[1] += widths[b[i + 1]];
      sum[2] += widths[b[i + 2]];
      sum[3] += widths[b[i + 3]];
    }
    for (; i < n; ++i) sum[0] += widths[b[i]];
    glyphs = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  } else {
    for (; i < n; ++i) glyphs += widths[b[i]];
  }
  AddWordSpacing(spacing, Tw != 0 ? CountSpaces(b, n) : 0);
  spacing += static_cast<double>(bytes.size()) * Tc;
  return (glyphs * GlyphUnit * FontSize + spacing) * HScale;
}

// TextAdvance of a simple font's bytes, their text written into Decoded on
// the way; Complete when every code is one unit (Decoded then holds the text).
double TDirectScan::DecodingAdvance(std::string_view bytes, bool& Complete) {
  const TPDFFontCollectionData& f = *Fonts.CurrentFont;
  const std::array<double, 256>& widths = W();
  const size_t n = bytes.size();
  if (Decoded.size() < n) Decoded.resize(std::max(n, 2 * Decoded.size()));
  char16_t* out = Decoded.data();
  double glyphs = 0, spacing = 0;
  size_t i = 0;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::array<char16_t, 256>& units = f.SingleUnit;
  if (WholeWidths && n >= 16 && n <= (size_t(1) << 22)) {
    // Four running sums give the one sum of whole widths (as in TextAdvance).
    double sum[4] = {0, 0, 0, 0};
    for (; i + 4 <= n; i += 4) {
      sum[0] += widths[b[i]];
      sum[1] += widths[b[i + 1]];
      sum[2] += widths[b[i + 2]];
      sum[3] += widths[b[i + 3]];
      out[i] = units[b[i]];
      out[i + 1] = units[b[i + 1]];
      out[i + 2] = units[b[i + 2]];
      out[i + 3] = units[b[i + 3]];
    }
    for (; i < n; ++i) {
      sum[0] += widths[b[i]];
      out[i] = units[b[i]];
    }
    glyphs = (sum[0] + sum[1]) + (sum[2] + sum[3]);
  } else {
    // One sum in the text's order, four bytes a round.
    for (; i + 4 <= n; i += 4) {
      glyphs += widths[b[i]];
      glyphs += widths[b[i + 1]];
      glyphs += widths[b[i + 2]];
      glyphs += widths[b[i + 3]];
      out[i] = units[b[i]];
      out[i + 1] = units[b[i + 1]];
      out[i + 2] = units[b[i + 2]];
      out[i + 3] = units[b[i + 3]];
    }
    for (; i < n; ++i) {
      glyphs += widths[b[i]];
      out[i] = units[b[i]];
    }
  }
  // The codes of more than one unit and the spaces are counted apart, many at a time.
  Complete = !ContainsUnit(out, n, TPDFFontCollectionData::kMultiUnit);
  AddWordSpacing(spacing, Tw != 0 ? CountSpaces(b, n) : 0);
  spacing += static_cast<double>(n) * Tc;
  return (glyphs * GlyphUnit * FontSize + spacing) * HScale;
}

// Where shown text ends for the gap tests. Spacing that parts words is no
// text: after the last character the gap starts at its glyph.
double TDirectScan::InkEnd(std::string_view bytes, double advance) const {
  if (LetterSpaced() && !bytes.empty()) advance -= Tc * HScale;
  return advance;
}

// Character spacing of at least a space's advance parts every pair of
// characters: letter-spaced text, or the edge letters of two words that a
// writer puts in one string and parts by the spacing. Mode 2 keeps its text
// space's scale.
bool TDirectScan::LetterSpaced() const {
  if (Mode == 0) {
    const double space = SpaceWidth * std::fabs(FontSize) / 1000.0;
    return space > 0 && Tc >= space * (1 - 1e-9);
  }
  const double space = SpaceWidth * TmScale * FontSize / 1000.0;
  return space > 0 && CharSpacing >= space * (1 - 1e-9);
}

// More than half a space, or more than 0.15 em when the font has a space
// glyph: a font with a wide space (a third of an em and more) still parts
// words by the gaps other fonts part them by. A typewriter face without a
// space glyph keeps half its one width.
bool TDirectScan::PartsWords(double Units) const {
  return Units > TJSpaceWidth / 2 || (HaveSpaceGlyph && Units > 150.0);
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
  } else if (SpacedAfter32) {
    AppendSpacedAfter32(*f, bytes, text);
  } else {
    const size_t n = bytes.size();
    size_t i = 0;
    if (n > 8) {
      // Codes of one unit each, as most are, gathered and appended a piece at a time.
      char16_t piece[64];
      while (i < n) {
        const size_t end = std::min(n, i + 64);
        size_t k = 0;
        for (; i < end; ++i, ++k) {
          const char16_t u = f->SingleUnit[static_cast<unsigned char>(bytes[i])];
          if (u == TPDFFontCollectionData::kMultiUnit) break;
          piece[k] = u;
        }
        text.append(piece, k);
        if (i < end) break;
      }
    }
    // A short string (a word costs less so), or the rest from a code that is not one unit.
    for (; i < n; ++i) {
      const unsigned char b = static_cast<unsigned char>(bytes[i]);
      char16_t u = f->SingleUnit[b];
      if (u != TPDFFontCollectionData::kMultiUnit) {
        text.push_back(u);
      } else {
        text += f->CodeText(b);
        if (text.size() >= kMaxPageTextUnits) break;
      }
    }
  }
  return true;
}

// Word spacing opens its gap after byte 32 whatever glyph the font draws
// there: a visible one is followed by a space.
void TDirectScan::AppendSpacedAfter32(const TPDFFontCollectionData& f, std::string_view bytes, std::u16string& text) {
  for (unsigned char b : bytes) {
    char16_t u = f.SingleUnit[b];
    if (u != TPDFFontCollectionData::kMultiUnit)
      text.push_back(u);
    else
      AppendRecordUnicode(f, b, text);
    if (b == 32 && !text.empty() && text.back() != u' ') text.push_back(u' ');
    if (text.size() >= kMaxPageTextUnits) break;
  }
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
  if (!Fonts.CurrentFont) return false;
  JudgeCTMMove();
  const TPDFMatrix start = Multiply(Tm, CTM);
  RunX = start.e;
  RunY = start.f;
  const bool spaced = LetterSpaced() && ShownBytes.size() > 1;
  SpacedAfter32 = WordSpacingParts();
  // Mode 0's text of a simple font is decoded while the advance is summed:
  // the sum is a chain of adds, each waiting on the one before, and the
  // decoding fills the wait.
  bool decoded = false;
  const double advance = Mode == 0 && !spaced && !SpacedAfter32 && !Fonts.CurrentFont->IsCIDFont
                             ? DecodingAdvance(ShownBytes, decoded)
                             : TextAdvance(ShownBytes);
  if (BeginShownText(!OffPage(start, std::min(0.0, advance), std::max(0.0, advance)), X, Y)) {
    if (Mode == 0 && !spaced) {
      BreakIfPending();
      if (!decoded)
        DecodeAppend(ShownBytes, Out);
      else if (Out.size() < kMaxPageTextUnits)
        Out.append(Decoded.data(), ShownBytes.size());
      WrittenEnd = Out.size();
    } else {
      Decode(ShownBytes, Text);
      if (spaced) {
        Piece.clear();
        AppendSpaced(Text, true, Piece);
        Text.swap(Piece);
      }
      if (Mode == 0) {
        BreakIfPending();
        Out += Text;
        WrittenEnd = Out.size();
      } else if (Mode == 2) {
        RecordLine(Text, X, Y);
      }
    }
  }
  SpacedAfter32 = false;
  if (Mode == 2) X += StringWidth(ShownBytes);
  Tm.e += advance * Tm.a;
  Tm.f += advance * Tm.b;
  const double ink = InkEnd(ShownBytes, advance);
  RefX = start.a * ink + start.e;
  RefY = start.b * ink + start.f;
  RefCTM = CTM;
  ShownBytes.clear();
  return true;
}

// Word spacing that opens a word gap of its own after a byte 32 that does not read as a space.
bool TDirectScan::WordSpacingParts() const {
  TPDFFontCollectionData* f = Fonts.CurrentFont;
  return f && !f->IsCIDFont && f->SingleUnit[32] != u' ' && FontSize != 0 &&
         PartsWords(Tw * 1000 / std::fabs(FontSize));
}

// The quote operators: the next line (as T*), their spacing operands, then the string.
bool TDirectScan::ShowOnNextLine(bool WithSpacing) {
  if (WithSpacing) {
    Tw = DirectNumberOf(H[2]);
    Tc = DirectNumberOf(H[1]);
    WordSpacing = Tw * TmScale;
    CharSpacing = Tc * TmScale;
  }
  X = LineX;
  Y -= Leading * YSign;
  LineY = Y;
  MoveLine(0, -TL);
  SetRef(Tm, 0);
  if (Mode == 0 && !EndsWithCrLf(Out)) Out += kCrLf;
  return Show();
}

// TJ: the array's strings, with the spaces its adjustments part them by.
bool TDirectScan::ShowArray() {
  SpacedAfter32 = WordSpacingParts();
  const bool decoded = DecodeParts(Text);
  SpacedAfter32 = false;
  if (!decoded) {
    TJParts.clear();
    return false;
  }
  if (BeginShownText(!TJOffPage, TJStartX, Y)) {
    if (Mode == 0) {
      BreakIfPending();
      Out += Text;
      WrittenEnd = Out.size();
    } else if (Mode == 2)
      RecordLine(Text, TJStartX, Y);
  }
  TJParts.clear();
  return true;
}

// Every "[" reads an array: a TJ's strings and adjustments (the strings
// shown when TJ comes), or any other array, whose numbers move the pen all
// the same.
bool TDirectScan::ReadArray() {
  TJStartX = X;
  const TPDFMatrix start = Tm;
  // Along the line from the array's start, in text space; where the last
  // string's glyphs end when its spacing parts words: an array that ends
  // with it ends there.
  double x = 0, low = 0, high = 0, inkEnd = 0, lastStart = 0, lastStartX = X;
  bool endsAtInk = false, strings = false;
  for (;;) {
    std::string_view t = NextToken();
    if (t.empty() || t == "]") break;
    char c = t[0];
    if (c == '(' || c == '<') {
      if (!strings) {
        JudgeCTMMove();
        SetRunStart();
      }
      strings = true;
      const bool kept = TJParts.size() < kMaxTJParts;
      std::string& bytes = kept ? TJParts.Add(false, false).Bytes : ArrayBytes;
      StringTokenInto(t, bytes);
      bool spaced = LetterSpaced() && bytes.size() > 1;
      const double advance = TextAdvance(bytes);
      lastStart = x;
      lastStartX = X;
      endsAtInk = Mode == 0 && LetterSpaced() && !bytes.empty();
      if (endsAtInk) inkEnd = x + InkEnd(bytes, advance);
      if (Mode == 2) {
        // Mode 2's advance counts the space code after every byte but the last, as shown.
        double width = StringWidth(bytes);
        if (spaced) {
          char sp = static_cast<char>(SpaceCode);
          width += static_cast<double>(bytes.size() - 1) * StringWidth(std::string_view(&sp, 1));
        }
        X += width;
      }
      if (kept) TJParts.Last().LetterSpaced = spaced;
      x += advance;
    } else if (double v; DirectNumber(t, v)) {
      endsAtInk = false;
      x -= v * FontSize / 1000.0 * HScale;
      X -= v * TmScale * FontSize / 1000.0;
      // A move back to well before the last string (right-to-left text steps
      // back less) goes to another place on the line: as much a gap as one forward.
      const bool elsewhere = Mode == 0 ? x < lastStart - 2 * std::fabs(FontSize * HScale)
                                       : X < lastStartX - 2 * std::fabs(FontSize * TmScale);
      if ((PartsWords(-v) || elsewhere) && TJParts.size() < kMaxTJParts) TJParts.Add(true, false);
    }
    low = std::min(low, x);
    high = std::max(high, x);
  }
  TJOffPage = strings && OffPage(Multiply(start, CTM), low, high);
  Tm = Multiply(TPDFMatrix{1, 0, 0, 1, x, 0}, start);
  // An array without strings after a new CTM leaves the pen's measure to the next text.
  if (strings || SameMatrix(CTM, RefCTM)) SetRef(start, endsAtInk ? inkEnd : x);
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
  const uint32_t value = static_cast<uint32_t>(comp(b) * 65536 + comp(g) * 256 + comp(r));
  // "#%06X" written by hand: every g and rg sets a colour, and most pages of
  // drawings set many.
  static constexpr char kHex[] = "0123456789ABCDEF";
  int digits = 6;
  while (digits < 8 && (value >> (4 * digits)) != 0) ++digits;
  char buf[10];
  buf[0] = '#';
  for (int k = 0; k < digits; ++k) buf[digits - k] = kHex[(value >> (4 * k)) & 0xF];
  FillColorText.assign(buf, static_cast<size_t>(digits) + 1);
}

}  // namespace pagelore
