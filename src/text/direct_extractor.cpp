#include "text/direct_extractor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "content/content_limits.h"
#include "content/content_tokenizer.h"
#include "content/field_text.h"
#include "content/inline_image.h"
#include "content/nested_content.h"
#include "fonts/font_collection.h"
#include "platform/platform.h"
#include "structure/fixed_point_text.h"
#include "structure/numbers.h"
#include "structure/parser.h"
#include "structure/stream_decode.h"

namespace pagelore {

namespace {

// A number token: only "0123456789.-", at most one point, a minus only first (the empty token counts).
bool IsNumberToken(std::string_view t) {
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  bool point = false;
  for (size_t i = 0; i < t.size(); ++i) {
    char c = t[i];
    if (c == '.') {
      if (point) return false;
      point = true;
    } else if (c == '-') {
      if (i != 0) return false;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  return true;
}

double NumberOf(std::string_view t) {
  return IsNumberToken(t) ? ParseRealToken(t) : 0.0;
}

constexpr std::u16string_view kCrLf = u"\r\n";

bool EndsWithCrLf(const std::u16string& s) {
  return s.size() >= 2 && s[s.size() - 2] == u'\r' && s[s.size() - 1] == u'\n';
}

std::array<double, 256> DefaultWidths() {
  std::array<double, 256> w;
  w.fill(750.0);
  return w;
}

const std::array<double, 256> kDefaultWidths = DefaultWidths();
const std::u16string kNoName;

// The positions and the text state of a scan: what a form or an
// appearance starts from and gives back, as the graphics state would.
struct TScanState {
  double X = 0, Y = 0, LineX = 0, LineY = 0, PrevX = 0, PrevY = 0, TJStartX = 0;
  double TmScale = 1.0, FontSize = 12.0, Leading = 0, WordSpacing = 0, CharSpacing = 0;
  // -1 under a text matrix mirrored top to bottom: a line below is further up in the matrix.
  double YSign = 1.0;
  // Mode 0 measures shown text as drawn: horizontal scaling (Tz, as a
  // factor), and the glyph width unit of the font (a Type 3 font's matrix).
  double HScale = 1.0, GlyphUnit = 1.0 / 1000;
  const std::array<double, 256>* Widths = &kDefaultWidths;
  int SpaceCode = 32;
  double SpaceWidth = 280.0;
  // The width below which a TJ adjustment parts no word: the space's, or
  // without a space glyph a typewriter face's one width.
  double TJSpaceWidth = 280.0;
  std::string FillColorText = "#000000";
  const std::u16string* FontNameWide = &kNoName;
};

// One ExtractText run: the scan state of the content text.
class TScan : TScanState {
 public:
  TScan(TPDFExtractor& owner, TPDFFontCollection& fonts, std::string_view content, int mode)
      : Owner(owner), Fonts(fonts), C(content), L(content.size()), Mode(mode) {
    Resources = owner.PageResources();
    FontDict = As<TPDFDictionary>(DictGet(Resources, "Font", true));
  }

  std::u16string Run(TPDFDictionary* Page) {
    Guard.CountBytes(L);
    ScanContent();
    if (Hidden && HiddenFrom < Out.size()) Out.resize(HiddenFrom);
    Hidden = false;
    Marked.clear();
    if (Page) ScanAnnotations(Page);
    FinishExtractedText(Out);
    return std::move(Out);
  }

 private:
  void ScanContent() {
    for (;;) {
      std::string_view tok = NextToken();
      if (tok.empty()) break;
      bool handled;
      try {
        handled = Handle(tok);
      } catch (...) {
        handled = false;
      }
      if (Out.size() >= kMaxPageTextUnits) break;  // the text captured so far is the result
      if (!handled) continue;                      // a failed token leaves history and the previous position alone
      for (int i = 5; i > 0; --i) H[i] = H[i - 1];
      H[0] = tok;
      PrevX = X;
      PrevY = Y;
    }
  }

  // Do: a form's text, scanned like the page's (without matrices) from where
  // a fresh text matrix starts, in the text state that draws it.
  void DrawForm(std::string_view Operand) {
    TPDFStream* form = FormXObject(Resources, Operand);
    if (form && FormShown(*form)) Nested(*form, Resources);
  }

  // Optional content: whether the form's /OC lets it draw.
  bool FormShown(const TPDFStream& Form) {
    if (Hidden) return false;
    TPDFObject* oc = Form.Dictionary ? Form.Dictionary->Get("OC") : nullptr;
    return !oc || Owner.OptionalContent().IsVisible(oc);
  }

  // BMC and BDC open a marked section; one tagged /OC whose group or
  // membership is off hides what it draws, nested sections included.
  void BeginMarked(bool WithProperties) {
    const bool wasHidden = Hidden;
    Marked.push_back(Hidden);
    if (WithProperties && !Hidden && H[1] == "/OC" && H[0].size() > 1 && H[0][0] == '/') {
      TPDFDictionary* props = As<TPDFDictionary>(DictGet(Resources, "Properties", true));
      std::string storage;
      TPDFObject* entry = props ? props->Get(NameTokenKey(H[0], storage)) : nullptr;
      if (entry && !Owner.OptionalContent().IsVisible(entry)) Hidden = true;
    }
    if (Hidden && !wasHidden) HiddenFrom = Out.size();
  }

  // EMC: what the hidden section wrote (its text, and the spaces and line
  // breaks its moves made) is taken back; the positions it set stay.
  void EndMarked() {
    if (Marked.empty()) return;
    const bool wasHidden = Hidden;
    Hidden = Marked.back();
    Marked.pop_back();
    if (wasHidden && !Hidden && HiddenFrom < Out.size()) Out.resize(HiddenFrom);
  }

  // The appearances that the page's annotations draw, after its content,
  // each from the text state in which the page's content ended.
  void ScanAnnotations(TPDFDictionary* Page) {
    TPDFArray* annots = As<TPDFArray>(DictGet(Page, "Annots", true));
    if (!annots) return;
    TPDFDictionary* pageResources = Owner.PageResources();
    const bool needAppearances = FormNeedsAppearances(Owner.Catalog());
    TFieldText field;
    for (TPDFObject* item : annots->ItemVector()) {
      if (Out.size() >= kMaxPageTextUnits) break;
      TPDFDictionary* annotation = AnnotationOf(item);
      if (TextWithoutAppearance(annotation, needAppearances, field)) {
        if (TPDFObject* oc = annotation->Get("OC"); !oc || Owner.OptionalContent().IsVisible(oc)) FieldLines(field);
        continue;
      }
      TAnnotationAppearance appearance = AnnotationAppearance(item);
      if (!appearance.Stream) continue;
      if (TPDFObject* oc = appearance.Annotation->Get("OC"); oc && !Owner.OptionalContent().IsVisible(oc)) continue;
      Nested(*appearance.Stream, pageResources);
    }
  }

  // A field's value, or a note's text, without an appearance: mode 0 puts
  // its lines on lines of their own, mode 2 writes a record for each.
  void FieldLines(const TFieldText& Field) {
    const TScanState saved = *this;
    FontSize = Field.FontSize;
    const uint32_t c = Field.Colour;
    SetColor(double(c >> 16 & 0xFF) / 255, double(c >> 8 & 0xFF) / 255, double(c & 0xFF) / 255);
    static const std::u16string kHelvetica = u"Helvetica";
    FontNameWide = &kHelvetica;
    double y = Field.Top - Field.FontSize;
    for (const std::u16string& line : Field.Lines) {
      if (Mode == 0) {
        if (!Out.empty() && !EndsWithCrLf(Out)) Out += kCrLf;
        Out += line;
        Out += kCrLf;
      } else if (Mode == 2) {
        RecordLine(line, Field.Left + 2, y);
      }
      y -= Field.FontSize * 1.15;
    }
    static_cast<TScanState&>(*this) = saved;
  }

  // Scans Stream as nested content: its own resources or Inherited, its own
  // tokens and operands; the positions, text state, font and pending
  // strings of the content that draws it come back afterwards. In mode 0 its
  // text stands on lines of its own.
  void Nested(TPDFStream& Stream, TPDFDictionary* Inherited) {
    if (!Guard.MayEnter(&Stream)) return;
    std::string data = DecodeStream(&Stream, std::min<uint64_t>(Guard.BytesLeft(), kMaxPageContentSize));
    Guard.CountBytes(data.size());
    Guard.Enter(&Stream);
    const TScanState saved = *this;
    TPDFFontCollectionData* font = Fonts.CurrentFont;
    const std::string_view outerC = C;
    const size_t outerPos = Pos;
    std::string_view outerH[6];
    std::copy(std::begin(H), std::end(H), outerH);
    TPDFDictionary* const outerResources = Resources;
    TPDFDictionary* const outerFontDict = FontDict;
    std::string outerShown;
    std::vector<TJPart> outerParts;
    outerShown.swap(ShownBytes);
    outerParts.swap(TJParts);
    const bool outerBreak = BreakPending;
    const size_t before = Out.size();
    // Marked sections pair up within one content.
    std::vector<bool> outerMarked;
    outerMarked.swap(Marked);

    X = Y = LineX = LineY = PrevX = PrevY = TJStartX = 0;
    TmScale = 1.0;
    YSign = 1.0;
    C = data;
    L = data.size();
    Pos = 0;
    std::fill(std::begin(H), std::end(H), std::string_view());
    Resources = NestedResources(Stream, Inherited);
    FontDict = As<TPDFDictionary>(DictGet(Resources, "Font", true));
    BreakPending = true;
    ScanContent();

    BreakPending = Out.size() != before || outerBreak;
    static_cast<TScanState&>(*this) = saved;
    Fonts.CurrentFont = font;
    C = outerC;
    L = C.size();
    Pos = outerPos;
    std::copy(std::begin(outerH), std::end(outerH), H);
    Resources = outerResources;
    FontDict = outerFontDict;
    ShownBytes.swap(outerShown);
    TJParts.swap(outerParts);
    // A section left open hides nothing past the content's end.
    if (Hidden && HiddenFrom < Out.size()) Out.resize(HiddenFrom);
    Hidden = false;
    Marked.swap(outerMarked);
    Guard.Leave();
  }

  // Mode 0: text that follows a form's or appearance's text, or starts one,
  // begins a line.
  void BreakIfPending() {
    if (!BreakPending) return;
    BreakPending = false;
    if (!Out.empty() && !EndsWithCrLf(Out)) Out += kCrLf;
  }

  std::string_view NextToken() {
    if (L == 0 || Pos + 1 >= L) return {};
    Pos = SkipWhiteAndComments(C, Pos);
    if (Pos == L - 1) {
      ++Pos;
      return C.substr(L - 1, 1);
    }
    if (Pos >= L) return {};
    size_t start = Pos;
    char c = C[Pos];
    if (c == '(')
      Pos = LiteralStringEnd(C, Pos);
    else if (c == '<')
      Pos = HexStringEnd(C, Pos);
    else
      Pos = PlainTokenEnd(C, Pos);
    return C.substr(start, Pos - start);
  }

  static std::string StringBytes(std::string_view tok) {
    return tok[0] == '(' ? DecodeLiteralString(tok) : DecodeHexString(tok);
  }

  const std::array<double, 256>& W() const { return *Widths; }

  double StringWidth(std::string_view bytes) {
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
  double ShownAdvance(std::string_view bytes) {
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

  // The shown bytes as text through the current font, appended to text; false
  // when no font is selected.
  bool DecodeAppend(std::string_view bytes, std::u16string& text) {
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

  bool Decode(std::string_view bytes, std::u16string& text) {
    text.clear();
    return DecodeAppend(bytes, text);
  }

  void RecordLine(const std::u16string& text, double x, double y) {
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

  // Character spacing of at least a space's advance parts every pair of
  // characters: letter-spaced text, or the edge letters of two words that a
  // writer puts in one string and parts by the spacing.
  bool LetterSpaced() const {
    const double space = SpaceWidth * TmScale * FontSize / 1000.0;
    return space > 0 && CharSpacing >= space * (1 - 1e-9);
  }

  // Mode 0: where shown text ends for the gap tests. Spacing that parts words
  // is no text: after the last character the gap starts at its glyph.
  double ShownEnd(std::string_view bytes) {
    double advance = ShownAdvance(bytes);
    if (LetterSpaced() && !bytes.empty()) advance -= CharSpacing * HScale;
    return advance;
  }

  // Appends Piece, with a space after every character but the last when Spaced.
  static void AppendSpaced(const std::u16string& Piece, bool Spaced, std::u16string& Text) {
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
  bool Show() {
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
  bool ShowOnNextLine(bool WithSpacing) {
    if (WithSpacing) {
      WordSpacing = NumberOf(H[2]) * TmScale;
      CharSpacing = NumberOf(H[1]) * TmScale;
    }
    X = LineX;
    Y -= Leading * YSign;
    LineY = Y;
    if (Mode == 0 && !EndsWithCrLf(Out)) Out += kCrLf;
    return Show();
  }

  // Mode 0: a gap between shown texts is a space, unless the text before it
  // already ends with one (justified text widens the space it shows).
  void GapSpace() {
    if (Out.empty() || Out.back() != u' ') Out += u' ';
  }

  void LineBreaks(double dy, bool signedSecond) {
    double step = 1.7 * FontSize * TmScale;
    if (std::fabs(dy) >= step / 2) Out += kCrLf;
    if ((signedSecond ? dy : std::fabs(dy)) >= step) Out += kCrLf;
  }

  void SetColor(double r, double g, double b) {
    // Unsigned: components from the file can be huge, and only the low 32 bits are kept.
    auto comp = [](double v) { return static_cast<uint64_t>(RoundToInt64(v * 255.0)); };
    uint64_t value = comp(b) * 65536 + comp(g) * 256 + comp(r);
    char buf[24];
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(static_cast<uint32_t>(value)));
    FillColorText = buf;
  }

  void SelectSpace() {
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

  void ChooseSpace(TPDFFontCollectionData* f) {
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
  static double FixedPitch(const std::array<double, 256>& Widths) {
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

  // The strings of a TJ array and the spaces guessed between them. A guessed
  // space is kept apart from the string bytes: spliced into the bytes it would
  // split two-byte codes, and a font without a space glyph would show it as
  // whatever its space code decodes to.
  struct TJPart {
    bool Space;
    bool LetterSpaced;
    std::string Bytes;
  };

  bool ReadArray() {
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
        std::string bytes = StringBytes(t);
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
      } else if (IsNumberToken(t)) {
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

  bool DecodeParts(std::u16string& text) {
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

  bool Handle(std::string_view t) {
    char c = t[0];
    if (c == '(' || c == '<') {
      ShownBytes = StringBytes(t);
      return true;
    }
    if (c == '[') return ReadArray();
    switch (t.size()) {
      case 1:
        if (c == 'g') {
          double v = NumberOf(H[0]);
          SetColor(v, v, v);
        } else if (c == '\'' || c == '"') {
          return ShowOnNextLine(c == '"');
        }
        return true;
      case 2: break;
      case 3:
        if (t == "BDC" || t == "BMC") {
          BeginMarked(t[1] == 'D');
        } else if (t == "EMC") {
          EndMarked();
        }
        return true;
      default: return true;
    }
    char d = t[1];
    if (c == 'T') {
      switch (d) {
        case 'j': return Show();
        case 'J': {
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
        case 'f': return SelectFont();
        case 'L': Leading = NumberOf(H[0]) * TmScale; return true;
        case 'z': HScale = NumberOf(H[0]) / 100; return true;
        case 'w': WordSpacing = NumberOf(H[0]) * TmScale; return true;
        case 'c': CharSpacing = NumberOf(H[0]) * TmScale; return true;
        case 'm': return TextMatrix();
        case 'd': {
          X = NumberOf(H[1]) * TmScale + LineX;
          Y = NumberOf(H[0]) * TmScale * YSign + LineY;
          LineX = X;
          LineY = Y;
          if (Mode == 0 && !EndsWithCrLf(Out)) {
            if (std::fabs(X - PrevX) >= SpaceWidth / 2 * TmScale * FontSize / 1000.0) GapSpace();
            LineBreaks((Y - PrevY) * YSign, true);
          }
          return true;
        }
        case 'D': {
          X = NumberOf(H[1]) * TmScale + LineX;
          Leading = IsNumberToken(H[0]) ? -ParseRealToken(H[0]) * TmScale : 0.0;
          Y = LineY - Leading * YSign;
          LineX = X;
          LineY = Y;
          if (Mode == 0 && !EndsWithCrLf(Out)) {
            char sp = static_cast<char>(SpaceCode);
            const double space = StringWidth(std::string_view(&sp, 1));
            // A move back on the same line by as much also parts words (a column written right to left).
            const bool sameLine = std::fabs(Y - PrevY) < 1.7 * FontSize * TmScale / 2;
            if (X - PrevX >= space || (sameLine && PrevX - X >= space)) GapSpace();
            LineBreaks((Y - PrevY) * YSign, true);
          }
          return true;
        }
        case '*':
          X = LineX;
          Y -= Leading * YSign;
          LineY = Y;
          if (Mode == 0) Out += kCrLf;
          return true;
        default: return true;
      }
    }
    if (c == 'r' && d == 'g') {
      SetColor(NumberOf(H[2]), NumberOf(H[1]), NumberOf(H[0]));
    } else if (c == 'B' && d == 'T') {
      LineX = 0;
      LineY = 0;
    } else if (c == 'D' && d == 'o') {
      DrawForm(H[0]);
    } else if (c == 'B' && d == 'I') {
      // An inline image: its data skipped by the interpreter's rules, up to and with its "EI".
      TContentTokenizer tokens(C);
      tokens.SetPosition(Pos);
      SkipInlineImage(tokens, InlineInflateBudget);
      Pos = tokens.Position();
    }
    return true;
  }

  bool SelectFont() {
    std::string storage;
    std::string_view name = NameTokenKey(H[1], storage);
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
    FontSize = IsNumberToken(H[0]) ? ParseRealToken(H[0]) : 12.0;
    SelectSpace();
    return true;
  }

  bool TextMatrix() {
    std::string_view a = H[5], b = H[4], c = H[3], d = H[2];
    if (c == "0" && b == "0") {
      if (d == a) {
        TmScale = IsNumberToken(a) ? ParseRealToken(a) : 1.0;
        YSign = 1.0;
      } else if (IsNumberToken(a) && IsNumberToken(d) && ParseRealToken(d) == -ParseRealToken(a) &&
                 ParseRealToken(a) != 0) {
        // Mirrored top to bottom (writers whose y axis runs down, often with a
        // font size of 1 and the size in the matrix): the same scale, and
        // moves down the text space go up the page.
        TmScale = std::fabs(ParseRealToken(a));
        YSign = ParseRealToken(d) < 0 ? -1.0 : 1.0;
      }
    }
    double newX = NumberOf(H[1]);
    if (Mode == 0 && !EndsWithCrLf(Out) && std::fabs(newX - X) >= SpaceWidth / 2 * TmScale * FontSize / 1000.0)
      GapSpace();
    X = newX;
    double newY = NumberOf(H[0]);
    if (Mode == 0 && !EndsWithCrLf(Out)) LineBreaks(newY - Y, false);
    Y = newY;
    LineX = X;
    LineY = Y;
    return true;
  }

  TPDFExtractor& Owner;
  TPDFFontCollection& Fonts;
  std::string_view C;
  size_t L;
  int Mode;
  size_t Pos = 0;
  std::string_view H[6];
  // The resources of the content being scanned, and their /Font.
  TPDFDictionary* Resources = nullptr;
  TPDFDictionary* FontDict = nullptr;
  TNestedContentGuard Guard;
  bool BreakPending = false;
  // Inside marked content that optional content hides, and where the
  // output stood when it began; the visibility each open section restores.
  bool Hidden = false;
  size_t HiddenFrom = 0;
  std::vector<bool> Marked;
  uint64_t InlineInflateBudget = kMaxInlineInflatePerPage;
  std::string ShownBytes;
  std::vector<TJPart> TJParts;
  std::u16string Out, Text, Piece;
  std::vector<uint32_t> Codes, WidthCodes;
  struct TSpaceChoice {
    int Code;
    double Width, TJWidth;
  };
  std::unordered_map<const TPDFFontCollectionData*, TSpaceChoice> SpaceChoices;
  // By the owner's cached name (whose address stays put).
  std::unordered_map<const std::string*, std::u16string> WideFontNames;
};

}  // namespace

TPDFExtractor::TPDFExtractor(TPDFDictionary* Resources, TPDFFontCollection& FontCollection,
                             TDirectFontRecords* DirectFonts)
    : PageResources_(Resources),
      FontCollection_(FontCollection),
      DirectFonts_(DirectFonts ? *DirectFonts : OwnDirectFonts_) {}

std::u16string TPDFExtractor::ExtractText(std::string_view Content, int Mode) {
  FontResources_ = As<TPDFDictionary>(DictGet(PageResources_, "Font", true));
  if (Mode != 0 && Mode != 2) Mode = -1;
  TScan scan(*this, FontCollection_, Content, Mode);
  return scan.Run(Page_);
}

TOptionalContent& TPDFExtractor::OptionalContent() {
  if (!OptionalContent_) OptionalContent_.emplace(Catalog_);
  return *OptionalContent_;
}

const std::string& TPDFExtractor::LookupBaseFont(std::string_view Name) {
  return LookupBaseFont(PageResources_, Name);
}

const std::string& TPDFExtractor::LookupBaseFont(TPDFDictionary* Resources, std::string_view Name) {
  std::string key;
  if (Resources != PageResources_) {
    // A form's fonts are its own: the key starts with the resources it names them in.
    char where[32];
    std::snprintf(where, sizeof where, "%p:", static_cast<const void*>(Resources));
    key = where;
  }
  key += Name;
  for (char& ch : key)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  auto it = FontNameCache_.find(key);
  if (it != FontNameCache_.end()) return it->second;
  std::string base;
  TPDFDictionary* fonts = As<TPDFDictionary>(DictGet(Resources, "Font", true));
  TPDFDictionary* font = As<TPDFDictionary>(DictGet(fonts, Name, true));
  if (TPDFName* n = As<TPDFName>(DictGet(font, "BaseFont", true))) base = n->Value;
  return FontNameCache_.emplace(std::move(key), std::move(base)).first->second;
}

TPDFIndRef* TPDFExtractor::FontRefByName(std::string_view Name) const {
  return As<TPDFIndRef>(FontResources_ ? FontResources_->Get(Name) : nullptr);
}

std::string TwoDecimalText(double Value) {
  // One product in a double, rounded and held in 64 bits (saturating).
  const TScaledValue s = ScaleByPowerOfTen(Value, 2, TDecimalProduct::Double);
  constexpr uint64_t kTop = uint64_t(1) << 63;
  uint64_t magnitude = s.Rounded;
  if (std::isnan(Value))
    magnitude = 0;
  else if (!s.Finite || s.Beyond64 || s.Rounded >= kTop)
    magnitude = s.Negative ? kTop : kTop - 1;
  char buf[FixedPointRoom(2)];
  return std::string(buf, WriteFixedPoint(s.Negative, magnitude, 2, buf));
}

namespace {

// One rewrite pass in place: text between line feeds moves as a block, and at
// each line feed the pattern that ends there (a line feed of Keep units
// preceded by Drop more) loses those Drop units.
template <class TMatch>
size_t RewriteAtLineFeeds(char16_t* d, size_t n, size_t Drop, TMatch Matches) {
  size_t w = 0, r = 0;
  while (r < n) {
    const char16_t* lf = std::char_traits<char16_t>::find(d + r, n - r, u'\n');
    size_t end = lf ? static_cast<size_t>(lf - d) + 1 : n;
    if (w != r) std::char_traits<char16_t>::move(d + w, d + r, end - r);
    w += end - r;
    r = end;
    if (lf && Matches(d, w)) {
      d[w - Drop - 2] = u'\r';
      d[w - Drop - 1] = u'\n';
      w -= Drop;
    }
  }
  return w;
}

}  // namespace

void FinishExtractedText(std::u16string& Text) {
  char16_t* d = Text.data();
  size_t n = Text.size();
  // 1. "CR LF space CR LF" becomes "CR LF"; the kept pair can start the next match.
  n = RewriteAtLineFeeds(d, n, 3, [](const char16_t* t, size_t w) {
    return w >= 5 && t[w - 2] == u'\r' && t[w - 3] == u' ' && t[w - 4] == u'\n' && t[w - 5] == u'\r';
  });
  // 2. Three line breaks in a row lose two; longer runs shrink the same way.
  n = RewriteAtLineFeeds(d, n, 4, [](const char16_t* t, size_t w) {
    return w >= 6 && t[w - 2] == u'\r' && t[w - 3] == u'\n' && t[w - 4] == u'\r' && t[w - 5] == u'\n' &&
           t[w - 6] == u'\r';
  });
  // 3. and 4.
  std::replace(d, d + n, u'\0', u' ');
  size_t first = 0, last = n;
  while (first < last && d[first] == u' ') ++first;
  while (last > first && d[last - 1] == u' ') --last;
  Text.resize(last);
  Text.erase(0, first);
}

}  // namespace pagelore
