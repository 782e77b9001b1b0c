#include "content/content_interpreter.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <exception>
#include <new>

#include "content/actual_text.h"
#include "content/content_limits.h"
#include "content/content_tokenizer.h"
#include "content/inline_image.h"
#include "content/nested_content.h"
#include "funnel/text_funnel.h"
#include "graphics/operand_stack.h"
#include "structure/numbers.h"
#include "structure/parser.h"
#include "structure/stream_decode.h"
#include "structure/text_string.h"

namespace pagelore {

namespace {

// A /Parent chain longer than this is a loop.
constexpr int kMaxParentDepth = 64;

// The font that names field text when the form's resources give none.
const std::string kFieldFontName = "Arial";

// The resources of a page: its own, else the nearest ancestor's.
TPDFDictionary* PageResourcesOf(TPDFDictionary* Page) {
  TPDFDictionary* node = Page;
  for (int depth = 0; node && depth < kMaxParentDepth; ++depth) {
    if (TPDFObject* r = node->Get("Resources")) return As<TPDFDictionary>(ResolveOnce(r));
    node = As<TPDFDictionary>(DictGet(node, "Parent", true));
  }
  return nullptr;
}

// The tokens of a property list given in place that BDC looks through.
constexpr size_t kMaxInlinePropertyTokens = 64;

constexpr std::array<bool, 256> MakeOperandStarts() {
  std::array<bool, 256> t{};
  for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
  for (unsigned c : {'+', '-', '.', '/', '(', '<'}) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kOperandStart = MakeOperandStarts();

bool IsOperandStart(char C) {
  return kOperandStart[static_cast<unsigned char>(C)];
}

// How many operands a one-letter path construction or painting operator
// takes away (-1: another operator). Text capture draws none of them.
constexpr std::array<int8_t, 256> MakePathOperands() {
  std::array<int8_t, 256> t{};
  for (auto& n : t) n = -1;
  t['m'] = t['l'] = 2;
  t['c'] = 6;
  t['v'] = t['y'] = 4;
  t['w'] = t['J'] = t['j'] = t['M'] = 1;
  for (unsigned c : {'h', 'S', 's', 'F', 'f', 'B', 'b', 'n', 'W'}) t[c] = 0;
  return t;
}
constexpr std::array<int8_t, 256> kPathOperands = MakePathOperands();

}  // namespace

// Content inside hidden content stays hidden.
bool TPDFRenderer::OptionalContentVisibility(TPDFObject* Entry, bool Visible) {
  return Visible && (!Entry || OptionalContent_->IsVisible(Entry));
}

struct TPDFRenderer::TInterpretation {
  std::string Content;
  TContentTokenizer Tokens{std::string_view()};
  TPDFDictionary* Resources = nullptr;
  TContentOperands Ops;
  size_t ShowCount = 0;
  std::vector<TPDFGraphicsState> States;
  size_t Overflow = 0;  // q beyond the stack bound
  TPDFGraphicsState State;
  bool Visible = true;
  std::vector<bool> Marked;
  // The outermost span with replacement text, and the depth of Marked it began at.
  TReplacementText Replacement;
  size_t ReplacementDepth = 0;
  bool ColorLocked = false;
};

TPDFRenderer::TPDFRenderer(TInterpreterFonts& Fonts, TPDFTextFunnel& Funnel)
    : FontSet_(Fonts), Fonts_(Fonts.Fonts), Funnel_(Funnel) {}

TPDFRenderer::~TPDFRenderer() = default;

void TPDFRenderer::RenderPage(TPDFDictionary* Page) {
  Fonts_.KeepDifferences = true;
  Funnel_.ClearCapture();
  CTM_ = TPDFMatrix{};
  Guard_.Reset();
  InlineInflateBudget_ = kMaxInlineInflatePerPage;
  if (!Page) return;
  TPDFGraphicsState last;
  InterpretContent(Page, nullptr, &last);
  if (RenderError_.empty()) RenderAnnotations(Page, PageResourcesOf(Page), last);
}

void TPDFRenderer::InterpretContent(TPDFObject* Content, const TPDFGraphicsState* Pending, TPDFGraphicsState* Final) {
  RenderError_.clear();
  TInterpretation I;
  try {
    // Resources and content text.
    if (TPDFDictionary* page = As<TPDFDictionary>(Content)) {
      I.Resources = PageResourcesOf(page);
      TPDFObject* contents = DictGet(page, "Contents", true);
      const size_t pageRoom = Limits_.PageContentBytes;
      if (TPDFStream* s = As<TPDFStream>(contents)) {
        DecodeStreamInto(s, std::min(pageRoom, Limits_.StreamBytes), I.Content);
      } else if (TPDFArray* a = As<TPDFArray>(contents)) {
        // Bounded together like one stream: a page can name one decompression bomb many times.
        for (TPDFObject* item : a->ItemVector()) {
          if (I.Content.size() >= pageRoom) break;
          if (TPDFStream* part = As<TPDFStream>(ResolveOnce(item))) {
            DecodeStreamInto(part, std::min(pageRoom - I.Content.size(), Limits_.StreamBytes), I.Content);
            I.Content += ' ';
          }
        }
      }
    } else if (TPDFStream* s = As<TPDFStream>(Content)) {
      I.Resources = NestedResources(*s, InheritedResources_);
      I.Content = DecodeStream(s, Limits_.StreamBytes);
    } else if (TPDFString* str = As<TPDFString>(Content)) {
      I.Content = str->Value;
    }
    Guard_.CountBytes(I.Content.size());
    I.Tokens = TContentTokenizer(I.Content);
    // The state: fresh, or the one a form inherits.
    if (Pending) I.State = *Pending;
    I.State.Tm = TPDFMatrix{};
    I.State.Tlm = TPDFMatrix{};
    I.State.CTM = CTM_;
    I.Ops.Reserve(100);
    Run(I);
    FinishReplacementText(I.Replacement, Funnel_);
  } catch (const std::bad_alloc&) {
    throw;  // the request reports it: what was read so far is no answer
  } catch (const std::exception& e) {
    RenderError_ = std::string("Rendering exception: ") + e.what() + "\r\nToken position " +
                   IntText(static_cast<int64_t>(I.Tokens.Position()) + 1);
  } catch (...) {
    RenderError_ = "Rendering exception: \r\nToken position " + IntText(static_cast<int64_t>(I.Tokens.Position()) + 1);
  }
  if (Final) *Final = I.State;
}

void TPDFRenderer::Run(TInterpretation& I) {
  for (;;) {
    std::string_view tok = I.Tokens.Next();
    if (tok.empty()) return;
    // Numbers, names and strings (most tokens of a drawing) wait for their
    // operator as they are; no operator starts like them.
    if (IsOperandStart(tok[0])) {
      I.Ops.Push(tok);
      continue;
    }
    // Path construction and painting (most operators of a drawing) only
    // take their operands away.
    if (tok.size() == 1)
      if (const int8_t n = kPathOperands[static_cast<unsigned char>(tok[0])]; n >= 0) {
        I.Ops.Pop(static_cast<size_t>(n));
        continue;
      }
    Dispatch(I, tok);
  }
}

void TPDFRenderer::SelectFont(const TPDFGraphicsState& State, TPDFDictionary* Resources) {
  const std::string& name = State.FontName;
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, " R") == 0) {
    // Set by an ExtGState: the reference it named.
    if (State.FontRef) Fonts_.SelectFontByRef(State.FontRef);
    return;
  }
  if (!Resources || name.empty() || name[0] != '/') return;
  // Resource names are a few bytes: a byte-wise hash inline costs less than the library's.
  uint32_t hash = 2166136261u ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(Resources) >> 4);
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  const size_t slot = (hash ^ (hash >> 15)) % kFontChoices;
  TFontChoice& choice = FontChoices_[slot];
  if (choice.Record && choice.Resources == Resources && choice.Name == name) {
    Fonts_.CurrentFont = choice.Record;
    return;
  }
  TPDFDictionary* fonts = As<TPDFDictionary>(DictGet(Resources, "Font", true));
  std::string storage;
  // Only a selection that succeeded is kept: one that fails leaves the font as it was.
  if (SelectFontEntry(Fonts_, FontSet_.DirectFonts, fonts ? fonts->Get(NameTokenKey(name, storage)) : nullptr) &&
      Fonts_.CurrentFont) {
    choice.Resources = Resources;
    choice.Name = name;
    choice.Record = Fonts_.CurrentFont;
  }
}

void TPDFRenderer::Save(TInterpretation& I) {
  if (I.States.size() < kMaxStateDepth) {
    I.States.push_back(I.State);
  } else {
    ++I.Overflow;
  }
}

void TPDFRenderer::Restore(TInterpretation& I) {
  if (I.Overflow > 0) {
    // Beyond the bound the deepest saved state stands in for the unsaved ones.
    --I.Overflow;
    I.State = I.States.back();
  } else if (!I.States.empty()) {
    I.State = std::move(I.States.back());
    I.States.pop_back();
  }
  CTM_ = I.State.CTM;
  SelectFont(I.State, I.Resources);
}

void TPDFRenderer::Show(TInterpretation& I) {
  // Hidden text moves the text matrix all the same.
  if (ShowTextCapture(I.Ops.Top(I.ShowCount), I.State, CTM_, Fonts_, Funnel_, Scratch_, I.Visible, &I.Replacement))
    I.ShowCount = 0;
}

void TPDFRenderer::ApplyExtGState(TInterpretation& I, std::string_view Name) {
  TPDFDictionary* states = As<TPDFDictionary>(DictGet(I.Resources, "ExtGState", true));
  if (!states || Name.empty()) return;
  std::string storage;
  TPDFDictionary* gs = As<TPDFDictionary>(DictGet(states, NameTokenKey(Name, storage), true));
  if (!gs) return;
  std::string_view type = DictGetType(gs);
  if (!type.empty() && type != "ExtGState") return;
  // Line, alpha and blend entries only paint.
  TPDFArray* font = As<TPDFArray>(DictGet(gs, "Font", true));
  if (font && font->Count() == 2) {
    TPDFIndRef* ref = As<TPDFIndRef>(font->Items(0));
    TPDFNumeric* size = As<TPDFNumeric>(font->Items(1));
    if (ref && size) {
      I.State.FontName = ref->Text();
      I.State.FontRef = ref;
      I.State.Tfs = size->Value;
      SelectFont(I.State, I.Resources);
    }
  }
}

void TPDFRenderer::DrawXObject(TInterpretation& I, std::string_view Operand) {
  if (!I.Visible) return;
  TPDFStream* form = FormXObject(I.Resources, Operand);
  if (!form || !OptionalContentVisibility(form->Dictionary->Get("OC"), I.Visible)) return;
  if (!Guard_.MayEnter(form)) return;
  if (TPDFMatrix m; ReadMatrix(form->Dictionary->Get("Matrix"), m)) CTM_ = Multiply(m, CTM_);
  InheritedResources_ = I.Resources;
  Guard_.Enter(form);
  InterpretContent(form, &I.State, nullptr);
  Guard_.Leave();
  // The form ran on its own copy of the state: only the matrix and the
  // selected font come back (not through q/Q, whose depth is bounded).
  CTM_ = I.State.CTM;
  SelectFont(I.State, I.Resources);
}

void TPDFRenderer::BeginMarkedContent(TInterpretation& I, std::string_view Tag, std::string_view Properties) {
  I.Marked.push_back(I.Visible);
  if (Properties.empty()) return;
  TPDFDictionary* named = nullptr;
  if (Properties[0] == '/')
    if (TPDFDictionary* props = As<TPDFDictionary>(DictGet(I.Resources, "Properties", true))) {
      std::string storage;
      TPDFObject* entry = props->Get(NameTokenKey(Properties, storage));
      if (Tag == "/OC") I.Visible = OptionalContentVisibility(entry, I.Visible);
      named = As<TPDFDictionary>(ResolveOnce(entry));
    }
  // Replacement text: what the glyphs of the span read (ligatures, for one).
  if (I.Replacement.Active) return;
  if (named) {
    if (TPDFString* text = As<TPDFString>(DictGet(named, "ActualText", true)))
      I.Replacement.Text = DecodeTextString(text->Value);
    else
      return;
  } else if (Properties[0] != '<' || !InlineActualText(Properties, I.Replacement.Text)) {
    return;
  }
  I.Replacement.Active = true;
  I.Replacement.HaveRun = false;
  I.ReplacementDepth = I.Marked.size();
}

void TPDFRenderer::EndMarkedContent(TInterpretation& I) {
  if (I.Marked.empty()) {
    I.Visible = true;
    return;
  }
  if (I.Replacement.Active && I.Marked.size() == I.ReplacementDepth) FinishReplacementText(I.Replacement, Funnel_);
  I.Visible = I.Marked.back();
  I.Marked.pop_back();
}

void TPDFRenderer::SetCatalog(TPDFDictionary* Catalog) {
  NeedAppearances_ = FormNeedsAppearances(Catalog);
  TPDFDictionary* form = As<TPDFDictionary>(DictGet(Catalog, "AcroForm", true));
  FormFonts_ = As<TPDFDictionary>(DictGet(As<TPDFDictionary>(DictGet(form, "DR", true)), "Font", true));
}

void TPDFRenderer::RenderFieldText(const TFieldText& Field) {
  // The form's font names the text and gives its metrics, as an appearance
  // made from the field's /DA would; Helvetica's stand in.
  const TPDFFontCollectionData* font =
      FormFonts_ && SelectFontEntry(Fonts_, FontSet_.DirectFonts, FormFonts_->Get(Field.FontResource))
          ? Fonts_.CurrentFont
          : nullptr;
  const double ascent = font && font->Ascent > 0 ? font->Ascent : 718;
  const double descent = font && font->Descent < 0 ? font->Descent : -207;
  const std::string& name = font ? font->FontName : kFieldFontName;
  char colour[8];
  std::snprintf(colour, sizeof colour, "#%06X", static_cast<unsigned>(Field.Colour & 0xFFFFFF));
  Scratch_.Color.Text = colour;
  const double size = Field.FontSize, height = Field.Top - Field.Bottom;
  // One line sits in the middle of the box; several run down from its top.
  double baseline = Field.Lines.size() == 1
                        ? Field.Bottom + (height - (ascent - descent) * size / 1000) / 2 - descent * size / 1000
                        : Field.Top - 2 - ascent * size / 1000;
  for (const std::u16string& line : Field.Lines) {
    std::vector<double>& positions = Scratch_.Positions;
    positions.clear();
    double pen = 0;
    for (char16_t c : line) {
      positions.push_back(pen);
      pen += FieldCharAdvance(c);
    }
    const TPDFMatrix W{size / 1000, 0, 0, size / 1000, Field.Left + 2, baseline};
    if (!line.empty())
      Funnel_.CaptureText(W, line, positions, 0, descent, pen, ascent - descent, size, name, Scratch_.Color, false);
    baseline -= size * 1.15;
  }
}

void TPDFRenderer::RenderAnnotations(TPDFDictionary* Page, TPDFDictionary* PageResources,
                                     const TPDFGraphicsState& PageState) {
  TPDFArray* annots = As<TPDFArray>(DictGet(Page, "Annots", true));
  if (!annots) return;
  TFieldText field;
  for (TPDFObject* item : annots->ItemVector()) {
    TPDFDictionary* annotation = AnnotationToDraw(item, Document_);
    if (!annotation) continue;
    if (TextWithoutAppearance(annotation, NeedAppearances_, field)) {
      if (OptionalContent_->IsVisible(annotation->Get("OC"))) RenderFieldText(field);
      continue;
    }
    const TAnnotationAppearance appearance = AnnotationAppearance(item);
    if (!appearance.Stream || !OptionalContent_->IsVisible(appearance.Annotation->Get("OC"))) continue;
    if (!Guard_.MayEnter(appearance.Stream)) continue;
    // Each appearance is placed on the page from the page's starting matrix.
    CTM_ = appearance.Placement;
    InheritedResources_ = PageResources;
    Guard_.Enter(appearance.Stream);
    InterpretContent(appearance.Stream, nullptr, nullptr);
    Guard_.Leave();
    CTM_ = TPDFMatrix{};
    // As by Q: the page's own state and font come back.
    SelectFont(PageState, PageResources);
  }
  SelectFont(PageState, PageResources);
}

void TPDFRenderer::Dispatch(TInterpretation& I, std::string_view t) {
  TContentOperands& ops = I.Ops;
  TPDFGraphicsState& st = I.State;
  auto nextLine = [&] {
    st.Tlm = Multiply(TPDFMatrix{1, 0, 0, 1, 0, -st.TL}, st.Tlm);
    st.Tm = st.Tlm;
  };
  auto moveLine = [&](double tx, double ty) {
    st.Tlm = Multiply(TPDFMatrix{1, 0, 0, 1, tx, ty}, st.Tlm);
    st.Tm = st.Tlm;
  };
  auto popMatrix = [&] {
    double f = ops.PopNumber(), e = ops.PopNumber(), d = ops.PopNumber(), c = ops.PopNumber(), b = ops.PopNumber(),
           a = ops.PopNumber();
    return TPDFMatrix{a, b, c, d, e, f};
  };
  auto fill = [&](TColorSpaceKind Kind) {
    if (I.ColorLocked) return;
    st.FillSpace.Kind = Kind;
    st.FillSpace.Handle = 0;
    st.FillSpace.Pattern.clear();
    ColorSpaces_.SetFillColor(st, ops, I.Resources);
  };
  auto stroke = [&](TColorSpaceKind Kind) {
    if (I.ColorLocked) return;
    st.StrokeSpace.Kind = Kind;
    st.StrokeSpace.Handle = 0;
    st.StrokeSpace.Pattern.clear();
    ColorSpaces_.SetStrokeColor(st, ops, I.Resources);
  };
  auto setColor = [&](bool Fill) {
    if (I.ColorLocked) return;
    TColorSpaceName& space = Fill ? st.FillSpace : st.StrokeSpace;
    if (space.Kind == TColorSpaceKind::Pattern)
      space = {TColorSpaceKind::NamedPattern, 0, std::string(ops.PopString())};
    if (Fill)
      ColorSpaces_.SetFillColor(st, ops, I.Resources);
    else
      ColorSpaces_.SetStrokeColor(st, ops, I.Resources);
  };
  const char c0 = t[0];
  switch (t.size()) {
    case 1:
      switch (c0) {
        case '"': {
          std::string_view s = ops.PopString();
          st.Tc = ops.PopNumber();
          st.Tw = ops.PopNumber();
          nextLine();
          ops.Push(s);
          I.ShowCount = 1;
          Show(I);
          return;
        }
        case '\'':
          nextLine();
          I.ShowCount = 1;
          Show(I);
          return;
        case '[':
          I.ShowCount = 0;
          for (std::string_view e = I.Tokens.Next(); !e.empty() && e != "]"; e = I.Tokens.Next()) {
            ops.Push(e);
            ++I.ShowCount;
          }
          return;
        case 'q': Save(I); return;
        case 'Q': Restore(I); return;
        case 'g': fill(TColorSpaceKind::DeviceGray); return;
        case 'k': fill(TColorSpaceKind::DeviceCMYK); return;
        case 'G': stroke(TColorSpaceKind::DeviceGray); return;
        case 'K': stroke(TColorSpaceKind::DeviceCMYK); return;
        case 'd': ops.Pop(1 + I.ShowCount); return;
        default: break;  // path operators never come here: Run takes them
      }
      break;
    case 2: {
      const char c1 = t[1];
      if (c0 == 'T') {
        switch (c1) {
          case 'f': {
            double size = ops.PopNumber();
            st.FontName.assign(ops.PopString());
            st.FontRef = nullptr;
            st.Tfs = size;
            SelectFont(st, I.Resources);
            return;
          }
          case 'm': st.Tm = st.Tlm = popMatrix(); return;
          case 'd': {
            double ty = ops.PopNumber(), tx = ops.PopNumber();
            moveLine(tx, ty);
            return;
          }
          case 'D': {
            double ty = ops.PopNumber(), tx = ops.PopNumber();
            st.TL = -ty;
            moveLine(tx, ty);
            return;
          }
          case '*': nextLine(); return;
          case 'z': st.Th = ops.PopNumber(); return;
          case 's': st.Ts = ops.PopNumber(); return;
          case 'r':
            st.Tr = static_cast<int32_t>(std::clamp<int64_t>(RoundToInt64(ops.PopNumber()), INT32_MIN, INT32_MAX));
            return;
          case 'c': st.Tc = ops.PopNumber(); return;
          case 'w': st.Tw = ops.PopNumber(); return;
          case 'L': st.TL = ops.PopNumber(); return;
          case 'j':
            I.ShowCount = 1;
            Show(I);
            return;
          case 'J':
            if (I.ShowCount > 0) Show(I);
            return;
          default: break;
        }
        break;
      }
      if (c0 == 'B' && c1 == 'T') {
        st.Tm = st.Tlm = TPDFMatrix{};
        return;
      }
      if (c0 == 'c' && c1 == 'm') {
        CTM_ = Multiply(popMatrix(), CTM_);
        st.CTM = CTM_;
        return;
      }
      if (c0 == 'g' && c1 == 's') {
        std::string_view name = ops.PopString();
        ApplyExtGState(I, name);
        return;
      }
      if (c0 == 'r' && c1 == 'g') {
        fill(TColorSpaceKind::DeviceRGB);
        return;
      }
      if (c0 == 'R' && c1 == 'G') {
        stroke(TColorSpaceKind::DeviceRGB);
        return;
      }
      if ((c0 == 'c' && c1 == 's') || (c0 == 'C' && c1 == 'S')) {
        std::string_view operand = ops.PopString();
        if (I.ColorLocked) return;
        (c0 == 'c' ? st.FillSpace : st.StrokeSpace) = ColorSpaces_.ResolveColorSpaceName(operand, I.Resources);
        return;
      }
      if (c0 == 's' && c1 == 'c') {
        setColor(true);
        return;
      }
      if (c0 == 'S' && c1 == 'C') {
        setColor(false);
        return;
      }
      if (c0 == 's' && c1 == 'h') {
        // A shading paints with its own colours: the fill state stays.
        ops.PopString();
        return;
      }
      if (c0 == 'D' && c1 == 'o') {
        std::string_view name = ops.PopString();
        DrawXObject(I, name);
        return;
      }
      if (c0 == 'B' && c1 == 'I') {
        SkipInlineImage(I.Tokens, InlineInflateBudget_);
        return;
      }
      if (c0 == 'd' && c1 == '1') {
        I.ColorLocked = true;
        return;
      }
      if (c0 == 'r' && c1 == 'e') {
        ops.Pop(4);
        return;
      }
      if ((c0 == 'f' || c0 == 'B' || c0 == 'b' || c0 == 'W') && c1 == '*') return;
      break;
    }
    case 3:
      if (t == "scn") {
        setColor(true);
        return;
      }
      if (t == "SCN") {
        setColor(false);
        return;
      }
      if (t == "BMC") {
        std::string_view tag = ops.PopString();
        BeginMarkedContent(I, tag, {});
        return;
      }
      if (t == "BDC") {
        // A property list given in place comes in several tokens: its text
        // runs from the token that opens it to the last one.
        std::string_view props = ops.Size() > 0 ? ops.Top(1)[0] : std::string_view();
        size_t count = 1;
        if (!props.empty() && props[0] != '/') {
          for (size_t k = 1; k <= std::min<size_t>(ops.Size(), kMaxInlinePropertyTokens); ++k) {
            std::string_view first = ops.Top(k)[0];
            if (first.substr(0, 2) != "<<") continue;
            if (first.data() >= I.Content.data() &&
                props.data() + props.size() <= I.Content.data() + I.Content.size() && first.data() <= props.data()) {
              props = std::string_view(first.data(), static_cast<size_t>(props.data() + props.size() - first.data()));
              count = k;
            }
            break;
          }
        }
        ops.Pop(count);
        std::string_view tag = ops.PopString();
        BeginMarkedContent(I, tag, props);
        return;
      }
      if (t == "EMC") {
        EndMarkedContent(I);
        return;
      }
      break;
    default: break;
  }
  ops.Push(t);
}

}  // namespace pagelore
