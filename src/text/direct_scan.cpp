// The direct extractor's loop: tokens, their history and the operator table.
#include "text/direct_scan.h"

#include <new>

#include "content/content_tokenizer.h"
#include "graphics/operand_stack.h"
#include "structure/numbers.h"
#include "structure/parser.h"

namespace pagelore {

namespace {

std::array<double, 256> DefaultWidths() {
  std::array<double, 256> w;
  w.fill(750.0);
  return w;
}

// The bytes a number or a name starts with.
constexpr std::array<bool, 256> MakeNumberOrNameStarts() {
  std::array<bool, 256> t{};
  for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
  for (unsigned c : {'-', '.', '+', '/'}) t[c] = true;
  return t;
}
constexpr std::array<bool, 256> kNumberOrNameStart = MakeNumberOrNameStarts();

}  // namespace

const std::array<double, 256> kDirectDefaultWidths = DefaultWidths();
const std::u16string kDirectNoName;

bool IsDirectNumberToken(std::string_view t) {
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

bool DirectNumber(std::string_view t, double& Value) {
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') {
    Value = t[0] - '0';
    return true;
  }
  // A number in a writer's form is a number token.
  if (PlainNumber(t, Value)) return true;
  const bool number = IsDirectNumberToken(t);
  Value = number ? ParseRealToken(t) : 0.0;
  return number;
}

double DirectNumberOf(std::string_view t) {
  // Matrices are mostly ones and zeros.
  if (t.size() == 1 && t[0] >= '0' && t[0] <= '9') return t[0] - '0';
  // A number in a writer's form is a number token.
  double v;
  if (PlainNumber(t, v)) return v;
  return IsDirectNumberToken(t) ? ParseRealToken(t) : 0.0;
}

TDirectScan::TDirectScan(TPDFExtractor& owner, TPDFFontCollection& fonts, std::string_view content, int mode,
                         const TPageBox* pageBox)
    : Owner(owner), Fonts(fonts), C(content), L(content.size()), Mode(mode), PageBox(pageBox) {
  Resources = owner.PageResources();
  FontDict = As<TPDFDictionary>(DictGet(Resources, "Font", true));
}

std::u16string TDirectScan::Run(TPDFDictionary* Page) {
  Guard.CountBytes(L);
  ScanContent();
  FinishSpan();
  if (Hidden && HiddenFrom < Out.size()) Out.resize(HiddenFrom);
  Hidden = false;
  Marked.clear();
  if (Page) ScanAnnotations(Page);
  FinishExtractedText(Out);
  return std::move(Out);
}

void TDirectScan::ScanContent() {
  for (;;) {
    std::string_view tok = NextToken();
    if (tok.empty()) break;
    // Numbers and names (most tokens) only wait for their operator: no
    // operator starts so.
    if (kNumberOrNameStart[static_cast<unsigned char>(tok[0])]) {
      if (Out.size() >= kMaxPageTextUnits) break;
      H.Push(tok);
      continue;
    }
    bool handled;
    try {
      handled = Handle(tok);
    } catch (const std::bad_alloc&) {
      throw;  // reported by the request
    } catch (...) {
      handled = false;
    }
    if (Out.size() >= kMaxPageTextUnits) break;  // the text captured so far is the result
    // A property list given in place runs from its "<<" to the operator that takes it.
    if (DictOpen != std::string_view::npos && ContentByteClass(tok[0]) == kContentRegular &&
        !(tok[0] >= '0' && tok[0] <= '9') && tok[0] != '-' && tok[0] != '.' && tok[0] != '+')
      DictOpen = std::string_view::npos;
    if (!handled) continue;  // a failed token leaves history and the previous position alone
    H.Push(tok);
  }
}

bool TDirectScan::Handle(std::string_view t) {
  char c = t[0];
  if (c == '(' || c == '<') {
    if (c == '<' && t.size() > 1 && t[1] == '<' && DictOpen == std::string_view::npos)
      DictOpen = static_cast<size_t>(t.data() - C.data());
    StringTokenInto(t, ShownBytes);
    return true;
  }
  if (c == '[') return ReadArray();
  switch (t.size()) {
    case 1:
      if (c == 'g') {
        // Only mode 2's records carry the colour.
        if (Mode == 2) {
          const double v = DirectNumberOf(H[0]);
          SetColor(v, v, v);
        }
      } else if (c == '\'' || c == '"') {
        return ShowOnNextLine(c == '"');
      } else if (c == 'q') {
        SaveState();
      } else if (c == 'Q') {
        RestoreState();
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
  if (c == 'T') return HandleTextOperator(d);
  if (c == 'r' && d == 'g') {
    if (Mode == 2) SetColor(DirectNumberOf(H[2]), DirectNumberOf(H[1]), DirectNumberOf(H[0]));
  } else if (c == 'B' && d == 'T') {
    LineX = 0;
    LineY = 0;
    Tm = Tlm = TPDFMatrix{};
  } else if (c == 'c' && d == 'm') {
    ConcatMatrix();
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

// The two-letter operators that start with T.
bool TDirectScan::HandleTextOperator(char d) {
  switch (d) {
    case 'j': return Show();
    case 'J': return ShowArray();
    case 'f': return SelectFont();
    case 'L':
      TL = DirectNumberOf(H[0]);
      Leading = TL * TmScale;
      return true;
    case 'z': HScale = DirectNumberOf(H[0]) / 100; return true;
    case 'w':
      Tw = DirectNumberOf(H[0]);
      WordSpacing = Tw * TmScale;
      return true;
    case 'c':
      Tc = DirectNumberOf(H[0]);
      CharSpacing = Tc * TmScale;
      return true;
    case 's': Ts = DirectNumberOf(H[0]); return true;
    case 'm': return TextMatrix();
    case 'd': return MoveText(false);
    case 'D': return MoveText(true);
    case '*': NextLine(); return true;
    default: return true;
  }
}

}  // namespace pagelore
