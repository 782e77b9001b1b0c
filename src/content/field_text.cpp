/*
 * Works out the text, box, size and colour to show for an annotation that has no appearance to
 * draw. The annotation's flags, rectangle and kind are tested first, then its value is gathered,
 * through the field's ancestors for widgets, and split into lines. The default appearance string
 * is read last, over the defaults of a fresh result, and a size is computed when it gives no
 * usable one. A separate function gives the advance of a character for laying the lines out.
 */
#include "content/field_text.h"

#include <algorithm>
#include <cmath>

#include "fonts/encodings.h"
#include "fonts/standard_fonts.h"
#include "structure/parser.h"
#include "structure/stream_decode.h"
#include "structure/text_string.h"

namespace pagelore {

namespace {

// A /Parent chain longer than this is a loop.
constexpr int kMaxFieldDepth = 32;
// Values longer than this are cut: a field shows a few lines at most.
constexpr size_t kMaxFieldUnits = 65536;

// An entry of the field or, when it has none, of its nearest ancestor.
TPDFObject* Inherited(TPDFDictionary* Field, std::string_view Key) {
  TPDFDictionary* node = Field;
  // The first node that has the key ends the climb, whatever the type of its value, so a field's
  // own entry hides its parent's. The depth bound ends a chain that leads back to itself.
  for (int depth = 0; node && depth < kMaxFieldDepth; ++depth) {
    if (TPDFObject* v = node->Get(Key)) return ResolveOnce(v);
    node = As<TPDFDictionary>(DictGet(node, "Parent", true));
  }
  return nullptr;
}

std::u16string TextOf(TPDFObject* V) {
  if (TPDFString* s = As<TPDFString>(V)) return DecodeTextString(s->Value);
  // Two bytes for each UTF-16 unit, so the limit on the decoded stream matches the one SplitLines
  // keeps.
  if (TPDFStream* st = As<TPDFStream>(V)) return DecodeTextString(DecodeStream(st, kMaxFieldUnits * 2));
  return {};
}

// A choice's shown text: the display text /Opt pairs with an export value.
std::u16string ChoiceText(const std::u16string& Value, TPDFArray* Options) {
  if (!Options) return Value;
  for (TPDFObject* item : Options->ItemVector()) {
    TPDFArray* pair = As<TPDFArray>(ResolveOnce(item));
    // Only an option of exactly two items can translate a value: with [(1) (Red)] the value "1"
    // shows as "Red". A value that matches no pair is shown as it is.
    if (pair && pair->Count() == 2 && TextOf(ResolveOnce(pair->Items(0))) == Value)
      return TextOf(ResolveOnce(pair->Items(1)));
  }
  return Value;
}

void SplitLines(const std::u16string& Text, std::vector<std::u16string>& Lines) {
  std::u16string line;
  for (size_t i = 0; i < Text.size() && i < kMaxFieldUnits; ++i) {
    const char16_t c = Text[i];
    if (c == u'\r' || c == u'\n') {
      // CR LF is one break, so "a\r\nb" gives two lines and not three.
      if (c == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      Lines.push_back(std::move(line));
      line.clear();
    } else {
      // Other control characters, such as a tab, become spaces.
      line += c < u' ' ? u' ' : c;
    }
  }
  // The text after the last break is a line too, even when empty. Blank lines at the end are then
  // dropped, so a value of nothing but spaces and breaks leaves no lines at all, which the caller
  // takes as nothing to show.
  Lines.push_back(std::move(line));
  while (!Lines.empty() && Lines.back().find_first_not_of(u' ') == std::u16string::npos) Lines.pop_back();
}

// "/Helv 10 Tf 0 0 1 rg": the font, its size and the fill colour.
void ReadDefaultAppearance(std::string_view DA, TFieldText& Out) {
  std::vector<std::string_view> tokens;
  size_t i = 0;
  while (i < DA.size() && tokens.size() < 64) {
    while (i < DA.size() && IsPDFWhitespace(static_cast<unsigned char>(DA[i]))) ++i;
    size_t start = i;
    while (i < DA.size() && !IsPDFWhitespace(static_cast<unsigned char>(DA[i]))) ++i;
    if (i > start) tokens.push_back(DA.substr(start, i - start));
  }
  auto number = [&](size_t k) { return ParseRealToken(tokens[k]); };
  // Operands stand before their operator, so each case looks back from k and first checks that
  // enough tokens precede it. A later operator overrides an earlier one of its kind.
  for (size_t k = 0; k < tokens.size(); ++k) {
    const std::string_view t = tokens[k];
    if (t == "Tf" && k >= 2 && tokens[k - 2].size() > 1 && tokens[k - 2][0] == '/') {
      std::string storage;
      Out.FontResource = std::string(NameTokenKey(tokens[k - 2], storage));
      Out.FontSize = number(k - 1);
    } else if (t == "g" && k >= 1) {
      // The level is clamped to 0 to 1 before scaling, so a byte cannot overflow into its
      // neighbour: "0.5 g" gives 128 and the colour 0x808080.
      const uint32_t v = static_cast<uint32_t>(std::lround(std::clamp(number(k - 1), 0.0, 1.0) * 255));
      Out.Colour = v << 16 | v << 8 | v;
    } else if (t == "rg" && k >= 3) {
      uint32_t c = 0;
      // Red, three tokens back, goes in first and ends in the high byte: "0 0 1 rg" gives
      // 0x0000FF.
      for (size_t j = 3; j >= 1; --j)
        c = c << 8 | static_cast<uint32_t>(std::lround(std::clamp(number(k - j), 0.0, 1.0) * 255));
      Out.Colour = c;
    }
  }
}

}  // namespace

bool FormNeedsAppearances(TPDFDictionary* Catalog) {
  TPDFDictionary* form = As<TPDFDictionary>(DictGet(Catalog, "AcroForm", true));
  TPDFBoolean* need = As<TPDFBoolean>(DictGet(form, "NeedAppearances", true));
  return need && need->Value;
}

bool TextWithoutAppearance(TPDFDictionary* Annotation, bool NeedAppearances, TFieldText& Out) {
  if (!Annotation) return false;
  int64_t flags = 0;
  if (TPDFNumeric* f = As<TPDFNumeric>(DictGet(Annotation, "F", true))) flags = f->AsInteger();
  if (flags & (2 | 32)) return false;  // hidden, no view
  TPDFArray* rect = As<TPDFArray>(DictGet(Annotation, "Rect", true));
  if (!rect || rect->Count() != 4 || !rect->AllNumeric()) return false;
  double r[4];
  for (int i = 0; i < 4; ++i) r[i] = As<TPDFNumeric>(rect->Items(i))->Value;
  if (!std::all_of(r, r + 4, [](double v) { return std::isfinite(v); })) return false;
  const bool hasAppearance = As<TPDFDictionary>(DictGet(Annotation, "AP", true)) != nullptr;
  const std::string_view subtype = DictGetName(Annotation, "Subtype", true);
  std::u16string text;
  if (subtype == "Widget") {
    TPDFName* type = As<TPDFName>(Inherited(Annotation, "FT"));
    if (!type || (type->Value != "Tx" && type->Value != "Ch")) return false;
    // NeedAppearances overrules an existing appearance for fields alone; a FreeText annotation
    // with one is always left to it.
    if (hasAppearance && !NeedAppearances) return false;
    int64_t fieldFlags = 0;
    if (TPDFNumeric* ff = As<TPDFNumeric>(Inherited(Annotation, "Ff"))) fieldFlags = ff->AsInteger();
    if (type->Value == "Tx" && (fieldFlags & 8192)) return false;  // a password's appearance hides it
    TPDFObject* value = Inherited(Annotation, "V");
    if (type->Value == "Tx") {
      text = TextOf(value);
    } else {
      TPDFArray* options = As<TPDFArray>(Inherited(Annotation, "Opt"));
      if (TPDFArray* several = As<TPDFArray>(value)) {
        for (TPDFObject* item : several->ItemVector()) {
          // Each selected choice gets a line of its own, as SplitLines breaks at this character.
          if (!text.empty()) text += u'\n';
          text += ChoiceText(TextOf(ResolveOnce(item)), options);
        }
      } else {
        text = ChoiceText(TextOf(value), options);
      }
    }
  } else if (subtype == "FreeText") {
    if (hasAppearance) return false;
    text = TextOf(DictGet(Annotation, "Contents", true));
  } else {
    return false;
  }
  // Out is untouched by the refusals above. From here it is reset, so nothing of an earlier
  // annotation stays in it, even when no line is left and the answer is false.
  Out = TFieldText{};
  SplitLines(text, Out.Lines);
  if (Out.Lines.empty()) return false;
  // The rectangle may name any two opposite corners; ordering them keeps the width and height from
  // being negative.
  Out.Left = std::min(r[0], r[2]);
  Out.Right = std::max(r[0], r[2]);
  Out.Bottom = std::min(r[1], r[3]);
  Out.Top = std::max(r[1], r[3]);
  if (TPDFString* da = As<TPDFString>(Inherited(Annotation, "DA"))) ReadDefaultAppearance(da->Value, Out);
  // Size 0 fits the text to the box, as an appearance made for it would.
  if (!(Out.FontSize > 0) || !std::isfinite(Out.FontSize)) {
    // Each line gets an equal share of the height, less 4, times 0.8: two lines in a box 24 high
    // get 12 each and a size of 6.4. One line in a box 40 high would get 28.8 and is held to 12.
    // The division is sound because Lines is not empty here.
    const double height = (Out.Top - Out.Bottom) / static_cast<double>(Out.Lines.size());
    Out.FontSize = std::clamp((height - 4) * 0.8, 4.0, 12.0);
  }
  return true;
}

double FieldCharAdvance(char16_t C) {
  if (C >= 0x20 && C <= 0xFF && C != 0x7F) {
    // Latin-1 is WinAnsi outside 0x80 to 0x9F, where WinAnsi puts other characters.
    static const std::array<double, 256> widths = [] {
      std::array<double, 256> w{};
      const TGlyphNameTable& names = EncodingGlyphNames(TEncodingKind::WinAnsiEncoding);
      for (size_t c = 0; c < 256; ++c) w[c] = StandardGlyphWidth(5, names[c]);
      return w;
    }();
    // The table is filled once, on first use. Codes 0x80 to 0x9F go on to the default width below.
    if (C < 0x80 || C >= 0xA0) return widths[C];
  }
  if (C >= 0x2E80 && C <= 0xFFEF) return 1000;
  return 556;
}

}  // namespace pagelore
