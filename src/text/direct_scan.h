// TDirectScan: one run of the direct extractor over a page's content text.
// The loop and the operator table are in direct_scan.cpp; the text state
// and the positioning operators in direct_positioning.cpp; shown strings
// and fonts in direct_shown_text.cpp; forms, annotation appearances and
// marked content in direct_nested.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "content/content_tokenizer.h"
#include "content/field_text.h"
#include "content/inline_image.h"
#include "content/nested_content.h"
#include "fonts/font_collection.h"
#include "graphics/graphics_state.h"
#include "graphics/page_box.h"
#include "text/direct_extractor.h"

namespace pagelore {

// Every width is 750 until a font says otherwise.
extern const std::array<double, 256> kDirectDefaultWidths;
extern const std::u16string kDirectNoName;

// The positions and the text state of a scan: what a form or an
// appearance starts from and gives back, as the graphics state would.
struct TDirectScanState {
  // Mode 2's record positions: text space, scaled as the last plain Tm says.
  double X = 0, Y = 0, LineX = 0, LineY = 0, TJStartX = 0;
  double TmScale = 1.0, FontSize = 12.0, Leading = 0, WordSpacing = 0, CharSpacing = 0;
  // -1 under a text matrix mirrored top to bottom: a line below is further up in the matrix.
  double YSign = 1.0;
  // Horizontal scaling (Tz, as a factor), and the glyph width unit of the
  // font (a Type 3 font's matrix).
  double HScale = 1.0, GlyphUnit = 1.0 / 1000;
  const std::array<double, 256>* Widths = &kDirectDefaultWidths;
  // Every width is a whole number of a few digits: sums of them are exact in
  // any order.
  bool WholeWidths = true;
  int SpaceCode = 32;
  double SpaceWidth = 280.0;
  // The width below which a TJ adjustment parts no word: the space's, or
  // without a space glyph a typewriter face's one width.
  double TJSpaceWidth = 280.0;
  // Whether that width is a space glyph's.
  bool HaveSpaceGlyph = false;
  std::string FillColorText = "#000000";
  const std::u16string* FontNameWide = &kDirectNoName;

  // The page as drawn, which mode 0 measures and both modes test against
  // the page's box: the matrices, the text state as set (the font size is
  // FontSize, the scaling HScale), and where on the page the last shown
  // text or move left the pen (Ref), under which CTM.
  TPDFMatrix CTM, Tm, Tlm, RefCTM;
  double Tc = 0, Tw = 0, TL = 0, Ts = 0;
  double RefX = 0, RefY = 0;
  // Where on the page the last shown text began.
  double RunX = 0, RunY = 0;
};

class TDirectScan : TDirectScanState {
 public:
  // PageBox (nil: none) is the page's visible box, which text must reach to be written.
  TDirectScan(TPDFExtractor& Owner, TPDFFontCollection& Fonts, std::string_view Content, int Mode,
              const TPageBox* PageBox);
  // The page's text (mode 0) or records (mode 2), then its annotations' (Page may be nil), finished.
  std::u16string Run(TPDFDictionary* Page);

 private:
  // The strings of a TJ array and the spaces guessed between them. A guessed
  // space is kept apart from the string bytes: spliced into the bytes it would
  // split two-byte codes, and a font without a space glyph would show it as
  // whatever its space code decodes to.
  struct TJPart {
    bool Space;
    bool LetterSpaced;
    std::string Bytes;
  };

  // The loop and the operators (direct_scan.cpp).
  void ScanContent();
  std::string_view NextToken();
  bool Handle(std::string_view Token);
  bool HandleTextOperator(char Second);

  // Text state and positioning (direct_positioning.cpp).
  bool MoveText(bool SetLeading);
  void NextLine();
  bool TextMatrix();
  void ConcatMatrix();
  void SaveState();
  void RestoreState();
  // How mode 0 judges a move of the pen from Ref: by the rule of Td, of TD,
  // or of Tm (which a move the CTM made, seen when text is shown, follows).
  enum class TMove { Td, TD, Tm };
  void JudgeMove(TMove Rule);
  void JudgeCTMMove();
  void SetRef(const TPDFMatrix& Text, double Along);
  void SetRunStart();
  // Td's move of the line matrix (and the text matrix with it).
  void MoveLine(double Tx, double Ty);
  void GapSpace();
  void LineBreaks(double Dy, bool SignedSecond, double Size);
  // Whether a run drawn by Start (text space to page) from From to To along its line lies off the page.
  bool OffPage(const TPDFMatrix& Start, double From, double To) const;

  // Shown strings and fonts (direct_shown_text.cpp).
  bool Show();
  bool ShowOnNextLine(bool WithSpacing);
  bool ShowArray();
  bool ReadArray();
  bool DecodeParts(std::u16string& Text);
  bool DecodeAppend(std::string_view Bytes, std::u16string& Text);
  bool Decode(std::string_view Bytes, std::u16string& Text);
  [[gnu::noinline]] static void AppendSpacedAfter32(const TPDFFontCollectionData& Font, std::string_view Bytes,
                                                    std::u16string& Text);
  static void AppendSpaced(const std::u16string& Piece, bool Spaced, std::u16string& Text);
  void RecordLine(const std::u16string& Text, double X, double Y);
  const std::array<double, 256>& W() const { return *Widths; }
  double StringWidth(std::string_view Bytes);
  double TextAdvance(std::string_view Bytes);
  double DecodingAdvance(std::string_view Bytes, bool& Complete);
  void AddWordSpacing(double& Spacing, size_t Spaces) const;
  double InkEnd(std::string_view Bytes, double Advance) const;
  bool LetterSpaced() const;
  // Whether a gap of Units thousandths of the size (a TJ adjustment) parts words.
  bool PartsWords(double Units) const;
  bool WordSpacingParts() const;
  bool SelectFont();
  void SelectSpace();
  void ChooseSpace(TPDFFontCollectionData* Font);
  static double FixedPitch(const std::array<double, 256>& Widths);
  void SetColor(double R, double G, double B);

  // Forms, annotation appearances and marked content (direct_nested.cpp).
  void DrawForm(std::string_view Operand);
  bool FormShown(const TPDFStream& Form);
  void BeginMarked(bool WithProperties);
  void EndMarked();
  void ScanAnnotations(TPDFDictionary* Page);
  void FieldLines(const TFieldText& Field);
  void Nested(TPDFStream& Stream, TPDFDictionary* Inherited, const TPDFMatrix& Placement);
  void BreakIfPending();
  bool ActualTextOf(std::u16string& Text);
  // Whether shown text at (X, Y) (mode 2's record position) writes itself:
  // it is on the page and not inside replacement text, of which it is then a glyph.
  bool BeginShownText(bool OnPage, double X, double Y);
  void FinishSpan();

  TPDFExtractor& Owner;
  TPDFFontCollection& Fonts;
  std::string_view C;
  size_t L;
  int Mode;
  size_t Pos = 0;
  // The last tokens that count (numbers, names and the operators handled),
  // H[0] the latest, up to H[5]: a ring, so a token costs one store.
  struct THistory {
    std::string_view R[8];
    unsigned Top = 0;
    const std::string_view& operator[](unsigned K) const { return R[(Top - K) & 7]; }
    void Push(std::string_view Token) { R[++Top & 7] = Token; }
  } H;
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
  // Where the property list given in place before a BDC starts; npos: none.
  size_t DictOpen = std::string_view::npos;
  // A marked span with replacement text (/ActualText): its text, the depth
  // of Marked it began at, whether a glyph was shown inside it, and where
  // that glyph's text began in Out (mode 0) or the record it starts (mode 2).
  struct TSpan {
    bool Active = false, HaveGlyph = false;
    size_t Depth = 0, From = 0;
    std::u16string Text;
    double X = 0, Y = 0, FontSize = 0;
    std::string Color;
    const std::u16string* FontName = nullptr;
  } Span;
  // The CTMs q saved, and the q beyond the bound.
  std::vector<TPDFMatrix> SavedCTMs;
  size_t SavedOverflow = 0;
  const TPageBox* PageBox = nullptr;
  // Where Out ended after the last text written (mode 0): text off the page
  // takes back the spaces and line breaks its moves made.
  size_t WrittenEnd = 0;
  uint64_t InlineInflateBudget = kMaxInlineInflatePerPage;
  std::string ShownBytes;
  // The parts of the last array: the room of their strings serves array
  // after array.
  class TJPartList {
   public:
    size_t size() const { return Count_; }
    void clear() { Count_ = 0; }
    const TJPart* begin() const { return Items_.data(); }
    const TJPart* end() const { return Items_.data() + Count_; }
    // A part at the end, its bytes empty.
    TJPart& Add(bool Space, bool LetterSpaced) {
      if (Count_ == Items_.size()) Items_.emplace_back();
      TJPart& part = Items_[Count_++];
      part.Space = Space;
      part.LetterSpaced = LetterSpaced;
      part.Bytes.clear();
      return part;
    }
    TJPart& Last() { return Items_[Count_ - 1]; }

   private:
    std::vector<TJPart> Items_;
    size_t Count_ = 0;
  };
  TJPartList TJParts;
  // An array's string past kMaxTJParts parts.
  std::string ArrayBytes;
  // The last array's strings lie off the page.
  bool TJOffPage = false;
  // Decoding puts a space after a byte 32 that the font draws as another glyph (wide word spacing).
  bool SpacedAfter32 = false;
  std::u16string Out, Text, Piece;
  std::vector<char16_t> Decoded;
  std::vector<uint32_t> Codes, WidthCodes;
  struct TSpaceChoice {
    int Code;
    double Width, TJWidth;
    bool Glyph;
  };
  std::unordered_map<const TPDFFontCollectionData*, TSpaceChoice> SpaceChoices;
  // The record a font name token selected in a /Font dictionary.
  struct TFontChoice {
    const TPDFDictionary* Fonts = nullptr;
    std::string Token;
    TPDFFontCollectionData* Record = nullptr;
  };
  std::array<TFontChoice, 16> FontChoices;
  // By the owner's cached name (whose address stays put).
  std::unordered_map<const std::string*, std::u16string> WideFontNames;
};

// A number token: only "0123456789.-", at most one point, a minus only first (the empty token counts).
bool IsDirectNumberToken(std::string_view Token);
// Its value; 0 for any other token.
double DirectNumberOf(std::string_view Token);
// Both at once: whether Token is a number token, and Value its value (0 when not).
bool DirectNumber(std::string_view Token, double& Value);

// The next token of the content being scanned; empty at its end. Inline: every token passes here.
inline std::string_view TDirectScan::NextToken() {
  if (L == 0 || Pos + 1 >= L) return {};
  const char* const d = C.data();
  uint8_t kind = 0;
  const size_t start = NextTokenStart(d, L, Pos, kind);
  if (start >= L) {
    Pos = L;
    return {};
  }
  size_t p = start + 1;
  if (kind == kTokenPlain || kind == kTokenQuote) {
    p = RegularRunEnd(d, L, p);  // a "'" runs on as a plain token here
  } else if (kind == kTokenLiteral) {
    p = LiteralStringEnd(C, start);
  } else if (kind == kTokenHex) {
    p = HexStringEnd(C, start);
  }  // else a delimiter alone
  Pos = p;
  return {d + start, p - start};
}

inline bool SameMatrix(const TPDFMatrix& A, const TPDFMatrix& B) {
  return A.a == B.a && A.b == B.b && A.c == B.c && A.d == B.d && A.e == B.e && A.f == B.f;
}

constexpr std::u16string_view kCrLf = u"\r\n";
inline bool EndsWithCrLf(const std::u16string& S) {
  return S.size() >= 2 && S[S.size() - 2] == u'\r' && S[S.size() - 1] == u'\n';
}

}  // namespace pagelore
