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

#include "content/inline_image.h"
#include "content/nested_content.h"
#include "fonts/font_collection.h"
#include "text/direct_extractor.h"

namespace pagelore {

// Every width is 750 until a font says otherwise.
extern const std::array<double, 256> kDirectDefaultWidths;
extern const std::u16string kDirectNoName;

// The positions and the text state of a scan: what a form or an
// appearance starts from and gives back, as the graphics state would.
struct TDirectScanState {
  double X = 0, Y = 0, LineX = 0, LineY = 0, PrevX = 0, PrevY = 0, TJStartX = 0;
  double TmScale = 1.0, FontSize = 12.0, Leading = 0, WordSpacing = 0, CharSpacing = 0;
  // -1 under a text matrix mirrored top to bottom: a line below is further up in the matrix.
  double YSign = 1.0;
  // Mode 0 measures shown text as drawn: horizontal scaling (Tz, as a
  // factor), and the glyph width unit of the font (a Type 3 font's matrix).
  double HScale = 1.0, GlyphUnit = 1.0 / 1000;
  const std::array<double, 256>* Widths = &kDirectDefaultWidths;
  int SpaceCode = 32;
  double SpaceWidth = 280.0;
  // The width below which a TJ adjustment parts no word: the space's, or
  // without a space glyph a typewriter face's one width.
  double TJSpaceWidth = 280.0;
  std::string FillColorText = "#000000";
  const std::u16string* FontNameWide = &kDirectNoName;
};

class TDirectScan : TDirectScanState {
 public:
  TDirectScan(TPDFExtractor& Owner, TPDFFontCollection& Fonts, std::string_view Content, int Mode);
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
  void GapSpace();
  void LineBreaks(double Dy, bool SignedSecond);

  // Shown strings and fonts (direct_shown_text.cpp).
  bool Show();
  bool ShowOnNextLine(bool WithSpacing);
  bool ShowArray();
  bool ReadArray();
  bool DecodeParts(std::u16string& Text);
  bool DecodeAppend(std::string_view Bytes, std::u16string& Text);
  bool Decode(std::string_view Bytes, std::u16string& Text);
  static void AppendSpaced(const std::u16string& Piece, bool Spaced, std::u16string& Text);
  void RecordLine(const std::u16string& Text, double X, double Y);
  const std::array<double, 256>& W() const { return *Widths; }
  double StringWidth(std::string_view Bytes);
  double ShownAdvance(std::string_view Bytes);
  double ShownEnd(std::string_view Bytes);
  bool LetterSpaced() const;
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
  void Nested(TPDFStream& Stream, TPDFDictionary* Inherited);
  void BreakIfPending();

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

// A number token: only "0123456789.-", at most one point, a minus only first (the empty token counts).
bool IsDirectNumberToken(std::string_view Token);
// Its value; 0 for any other token.
double DirectNumberOf(std::string_view Token);

constexpr std::u16string_view kCrLf = u"\r\n";
inline bool EndsWithCrLf(const std::u16string& S) {
  return S.size() >= 2 && S[S.size() - 2] == u'\r' && S[S.size() - 1] == u'\n';
}

}  // namespace pagelore
