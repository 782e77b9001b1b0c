/*
 * Turns PDF colour operators into packed 32-bit colours, red in the low byte, and renders the fill
 * colour as text. ResolveColorSpaceName maps an operand to a kind, and for Separation, DeviceN and
 * Lab also to a handle on a space parsed once and kept in the registry. SetFillColor and
 * SetStrokeColor then pass the state's current space to Compute, which pops the operands and
 * converts them, so a space must be resolved before its colour is set. A false result from Compute
 * means that the colour in the state stays. MakeTextColor later reads the packed value, or the
 * CMYK components that SetFillColor kept beside it.
 */
#include "text/text_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "structure/numbers.h"
#include "structure/pdf_object.h"

namespace pagelore {

namespace {

double Clamp01(double v) {
  if (v < 0) return 0;
  if (v > 1) return 1;
  return v;  // NaN stays and rounds to 0 below
}

int64_t Byte255(double v) {
  return RoundToInt64(v * 255.0);
}

// Unclamped components may spill into the neighbouring bytes: the value is
// what a 32-bit colour field keeps. The sums are unsigned, since components
// from a file can be huge.
uint64_t Unsigned(int64_t v) {
  return static_cast<uint64_t>(v);
}
uint32_t Wrap(uint64_t v) {
  return static_cast<uint32_t>(v);
}

// Packs red lowest: (1, 0, 0.2) gives 255 + 65536 * 51 = 0x3300FF. A red of 2 gives 510 = 0x1FE,
// so the red byte reads FE and 1 is carried into green.
uint32_t UnclampedRGB(double R, double G, double B) {
  return Wrap(Unsigned(Byte255(R)) + 256 * Unsigned(Byte255(G)) + 65536 * Unsigned(Byte255(B)));
}

// 65793 is 0x010101, so the multiplication copies one byte into all three channels: 0.2 gives 51
// and 0x333333.
uint32_t GrayValue(double G) {
  return Wrap(Unsigned(Byte255(G)) * 65793);
}

// The name of a device space as an alternate or a resolved colour space.
enum class TAlt : uint8_t { None, Gray, RGB, CMYK, CalRGB, ICCBased, Lab, Other };

// An unknown name gives Other, not None. The difference matters for an ICCBased space, where None
// leaves the default DeviceRGB and Other becomes a kind that Compute declines.
TAlt AltOfName(std::string_view n) {
  if (n == "DeviceGray") return TAlt::Gray;
  if (n == "DeviceRGB") return TAlt::RGB;
  if (n == "DeviceCMYK") return TAlt::CMYK;
  if (n == "CalRGB") return TAlt::CalRGB;
  if (n == "ICCBased") return TAlt::ICCBased;
  if (n == "Lab") return TAlt::Lab;
  return TAlt::Other;
}

// An ICCBased space's stream: its /Alternate name as it stands, else the
// device space of its component count.
TAlt ICCAlternate(TPDFObject* StreamObj) {
  TPDFStream* s = As<TPDFStream>(ResolveOnce(StreamObj));
  if (!s) return TAlt::None;
  // A name here wins even when AltOfName does not know it; N is consulted only when there is no
  // name, for example when the alternate is an array.
  if (TPDFName* alt = As<TPDFName>(DictGet(s->Dictionary, "Alternate", true))) return AltOfName(alt->Value);
  switch (DictGetInteger(s->Dictionary, "N", 0)) {
    case 1: return TAlt::Gray;
    case 3: return TAlt::RGB;
    case 4: return TAlt::CMYK;
    default: return TAlt::None;
  }
}

// Overwrites only what the dictionary validly supplies, so Lab must already hold usable defaults.
void ReadLab(TPDFObject* DictObj, TLabParams& Lab) {
  TPDFDictionary* d = As<TPDFDictionary>(ResolveOnce(DictObj));
  if (!d) return;
  if (TPDFArray* wp = As<TPDFArray>(DictGet(d, "WhitePoint", true)); wp && wp->Count() >= 3) {
    double v[3];
    bool ok = true;
    for (int i = 0; i < 3; ++i) {
      TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(wp->Items(i)));
      ok = ok && n;
      v[i] = n ? n->Value : 0;
    }
    // The white point is taken whole or not at all, and only with Y equal to 1; checking all three
    // numbers first avoids a mix of file values and defaults.
    if (ok && v[0] > 0 && v[2] > 0 && v[1] == 1)
      for (int i = 0; i < 3; ++i) Lab.WhitePoint[i] = v[i];
  }
  if (TPDFArray* r = As<TPDFArray>(DictGet(d, "Range", true)); r && r->Count() >= 4) {
    // Unlike the white point, each limit stands alone: an entry that is not a number keeps its
    // default. The order is a's minimum and maximum, then b's, as LabToRGBValue reads them.
    for (int i = 0; i < 4; ++i)
      if (TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(r->Items(i)))) Lab.Range[i] = n->Value;
  }
}

}  // namespace

uint32_t RGBValue(double R, double G, double B) {
  return UnclampedRGB(Clamp01(R), Clamp01(G), Clamp01(B));
}

// A polynomial in the four inks, one per channel. The inks are not clamped, only the result. No
// ink gives white; k = 1 alone gives 0.1373, 0.1216, 0.1255, that is bytes 35, 31, 32, so full
// black ink is not 0x000000.
uint32_t CMYKToRGBValue(double c, double m, double y, double k) {
  double r = 1 - c - 0.8627 * k - 0.0745 * m + 0.2549 * c * m + 0.8627 * c * k + 0.0784 * k * m - 0.0275 * k * y +
             0.0039 * m * y - 0.2588 * c * k * m + 0.0275 * c * k * y + 0.0275 * c * m * y + 0.0157 * k * m * y -
             0.0471 * c * k * m * y;
  double g = 1 - m - 0.8784 * k - 0.051 * y - 0.3216 * c + 0.2588 * c * k + 0.5138 * c * m + 0.8784 * k * m +
             0.0236 * c * y + 0.0314 * k * y + 0.1608 * m * y - 0.451 * c * k * m + 0.0117 * c * k * y -
             0.1137 * c * m * y - 0.1412 * k * m * y + 0.0784 * c * k * m * y;
  double b = 1 - y - 0.8745 * k - 0.451 * m - 0.0627 * c + 0.0784 * c * k + 0.0862 * c * m + 0.3255 * k * m +
             0.5176 * c * y + 0.8745 * k * y + 0.451 * m * y - 0.0941 * c * k * m - 0.5333 * c * k * y -
             0.3176 * c * m * y - 0.3255 * k * m * y + 0.3255 * c * k * m * y;
  return RGBValue(r, g, b);
}

// Goes from Lab to XYZ, scaled by the white point, then to linear RGB and through the transfer
// curve. With L = 100 and a = b = 0, M is 1 and XYZ equals the white point itself; with L = 0, M
// is 4/29, f gives 0 and the result is black.
uint32_t LabToRGBValue(const TLabParams& S, double L, double A, double B) {
  auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
  L = clamp(L, 0, 100);
  A = clamp(A, S.Range[0], S.Range[1]);
  B = clamp(B, S.Range[2], S.Range[3]);
  // The cube and the straight line meet at t = 6/29, where both give about 0.008856.
  auto f = [](double t) {
    constexpr double d = 6.0 / 29.0;
    return t >= d ? t * t * t : (t - 4.0 / 29.0) * 3 * d * d;
  };
  double M = (L + 16) / 116;
  double X = S.WhitePoint[0] * f(M + A / 500);
  double Y = S.WhitePoint[1] * f(M);
  double Z = S.WhitePoint[2] * f(M - B / 200);
  double lin[3] = {2.0416 * X - 0.565 * Y - 0.3447 * Z, -0.9692 * X + 1.876 * Y + 0.0416 * Z,
                   0.0134 * X - 0.1184 * Y + 1.0152 * Z};
  // Negative components take the linear branch, so pow never sees a negative base; RGBValue then
  // clamps them to 0.
  for (double& v : lin) v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return RGBValue(lin[0], lin[1], lin[2]);
}

void MakeTextColor(const TPDFGraphicsState& State, bool AsCMYK, TPDFTextColor& Color) {
  char buf[64];
  // FillCMYK is used only for spaces whose components SetFillColor keeps; otherwise the packed
  // colour is written, even when CMYK was asked for.
  if (AsCMYK && (State.FillSpace.Kind == TColorSpaceKind::DeviceCMYK || State.SeparationAlternateCMYK)) {
    int n = 0;
    // Components are written without a "#": 0, 1, 0, 0.2 gives 00FF0033. %02X sets a minimum
    // width, not a maximum, so an unclamped 2 prints as 1FE; a component wraps to 32 bits and
    // takes at most eight digits.
    for (double v : State.FillCMYK)
      n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%02X", Wrap(Unsigned(Byte255(v))));
    Color.Text.assign(buf, static_cast<size_t>(n));
    return;
  }
  uint32_t v = State.FillColor;
  // Red comes from the low byte, so 0x3300FF is written as #FF0033. Bits above the third byte are
  // ignored.
  unsigned r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
  int n = std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
  Color.Text.assign(buf, static_cast<size_t>(n));
}

// A Separation, DeviceN or Lab space of the registry.
struct TPDFColorSpaces::TSpace {
  TColorSpaceKind Kind = TColorSpaceKind::Separation;
  // Separation relies on this default; only DeviceN replaces it, with the length of its name
  // array.
  int32_t Colorants = 1;
  TAlt Alternate = TAlt::None;
  TLabParams AlternateLab;  // when the alternate is a Lab space
  TLabParams Lab;           // a Lab space itself
  std::unique_ptr<TPDFFunction> TintTransform;
};

// Constructor and destructor are defined here because the owning pointers need the complete TSpace
// to delete it.
TPDFColorSpaces::TPDFColorSpaces() = default;
TPDFColorSpaces::~TPDFColorSpaces() = default;

// The handle is an index into Spaces_, so entries must not be removed or reordered while a
// TColorSpaceName still carries one.
int32_t TPDFColorSpaces::Add(std::unique_ptr<TSpace> Space) {
  Spaces_.push_back(std::move(Space));
  return static_cast<int32_t>(Spaces_.size() - 1);
}

// The kind check matters as well as the range: device names carry handle 0 too, which may be a
// real entry of another kind.
TPDFColorSpaces::TSpace* TPDFColorSpaces::At(int32_t Handle, TColorSpaceKind Kind) const {
  if (Handle < 0 || static_cast<size_t>(Handle) >= Spaces_.size()) return nullptr;
  TSpace* s = Spaces_[static_cast<size_t>(Handle)].get();
  return s->Kind == Kind ? s : nullptr;
}

TColorSpaceName TPDFColorSpaces::ResolveColorSpaceName(std::string_view Operand, TPDFDictionary* Resources) {
  TColorSpaceName name;
  // Device names are answered before the resources are searched, so a resource entry of the same
  // name does not replace them.
  if (Operand == "/DeviceRGB") return {TColorSpaceKind::DeviceRGB, 0, {}};
  if (Operand == "/DeviceGray") return {TColorSpaceKind::DeviceGray, 0, {}};
  if (Operand == "/DeviceCMYK") return {TColorSpaceKind::DeviceCMYK, 0, {}};
  if (Operand == "/Pattern") return {TColorSpaceKind::Pattern, 0, {}};
  name.Kind = TColorSpaceKind::DeviceRGB;  // what an unresolved operand gives
  TPDFDictionary* spaces = As<TPDFDictionary>(DictGet(Resources, "ColorSpace", true));
  // The empty check must come before substr(1), which throws on an empty view.
  if (!spaces || Operand.empty()) return name;
  TPDFObject* value = DictGet(spaces, Operand.substr(1), true);
  if (TPDFName* n = As<TPDFName>(value)) {
    if (n->Value == "DeviceRGB")
      name.Kind = TColorSpaceKind::DeviceRGB;
    else if (n->Value == "DeviceGray" || n->Value == "CalGray")
      name.Kind = TColorSpaceKind::DeviceGray;
    else if (n->Value == "DeviceCMYK")
      name.Kind = TColorSpaceKind::DeviceCMYK;
    else if (n->Value == "Pattern")
      name.Kind = TColorSpaceKind::Pattern;
    return name;
  }
  TPDFArray* a = As<TPDFArray>(value);
  TPDFName* family = a ? As<TPDFName>(ResolveOnce(a->Items(0))) : nullptr;
  if (!family) return name;
  const std::string& f = family->Value;
  if (f == "ICCBased") {
    // An ICCBased space is reduced to a device kind and gets no registry entry; its profile data
    // is not read here.
    switch (ICCAlternate(a->Items(1))) {
      case TAlt::Gray: name.Kind = TColorSpaceKind::DeviceGray; break;
      case TAlt::RGB: name.Kind = TColorSpaceKind::DeviceRGB; break;
      case TAlt::CMYK: name.Kind = TColorSpaceKind::DeviceCMYK; break;
      case TAlt::None: break;
      default: name.Kind = TColorSpaceKind::Other; break;  // an /Alternate name no operator acts on
    }
    return name;
  }
  if (f == "CalGray") {
    name.Kind = TColorSpaceKind::DeviceGray;
    return name;
  }
  if (f == "Pattern") {
    name.Kind = TColorSpaceKind::Pattern;
    return name;
  }
  const bool separation = f == "Separation", deviceN = f == "DeviceN", lab = f == "Lab";
  // Other families, such as CalRGB, leave as DeviceRGB.
  if (!separation && !deviceN && !lab) return name;
  const TColorSpaceKind kind =
      separation ? TColorSpaceKind::Separation : (deviceN ? TColorSpaceKind::DeviceN : TColorSpaceKind::Lab);
  // A space read from the same object behaves the same: read it once. (Not
  // by operand: a form's /CS0 need not be the page's.)
  if (auto it = SpaceByObject_.find(a); it != SpaceByObject_.end()) return {kind, it->second, {}};
  auto space = std::make_unique<TSpace>();
  space->Kind = kind;
  if (lab) {
    ReadLab(a->Items(1), space->Lab);
  } else {
    if (deviceN) {
      TPDFArray* names = As<TPDFArray>(ResolveOnce(a->Items(1)));
      space->Colorants = names ? names->Count() : 0;
    }
    TPDFObject* alt = ResolveOnce(a->Items(2));
    if (TPDFName* n = As<TPDFName>(alt)) {
      space->Alternate = AltOfName(n->Value);
    } else if (TPDFArray* altArray = As<TPDFArray>(alt)) {
      if (TPDFName* first = As<TPDFName>(ResolveOnce(altArray->Items(0)))) {
        space->Alternate = AltOfName(first->Value);
        // AltOfName has already stored ICCBased. It stays when the stream names no usable space,
        // and Compute then treats three outputs as RGB.
        if (first->Value == "ICCBased") {
          TAlt icc = ICCAlternate(altArray->Items(1));
          if (icc != TAlt::None) space->Alternate = icc;
        } else if (first->Value == "Lab") {
          ReadLab(altArray->Items(1), space->AlternateLab);
        }
      }
    }
    space->TintTransform = TPDFFunction::Read(a->Items(3));
  }
  int32_t handle = Add(std::move(space));
  // The key is the array object itself, so it must stay the same object for as long as the
  // registry is used.
  SpaceByObject_.emplace(a, handle);
  return {kind, handle, {}};
}

// Returns false when the current colour should stay. CMYK needs room for four values and is filled
// only when HaveCMYK comes back true. In_ and Out_ are scratch members shared by all calls.
bool TPDFColorSpaces::Compute(const TColorSpaceName& Space, TContentOperands& Ops, TPDFDictionary* Resources,
                              uint32_t& Value, bool& SeparationCMYK, double* CMYK, bool& HaveCMYK) {
  HaveCMYK = false;
  SeparationCMYK = false;
  switch (Space.Kind) {
    case TColorSpaceKind::DeviceRGB: {
      // Operands come off the stack last first. Separate declarators are evaluated left to right,
      // an order that function arguments would not guarantee.
      double b = Ops.PopNumber(), g = Ops.PopNumber(), r = Ops.PopNumber();
      Value = RGBValue(r, g, b);
      return true;
    }
    case TColorSpaceKind::DeviceCMYK: {
      double k = Ops.PopNumber(), y = Ops.PopNumber(), m = Ops.PopNumber(), c = Ops.PopNumber();
      CMYK[0] = c, CMYK[1] = m, CMYK[2] = y, CMYK[3] = k;
      HaveCMYK = true;
      Value = CMYKToRGBValue(c, m, y, k);
      return true;
    }
    case TColorSpaceKind::DeviceGray: Value = GrayValue(Ops.PopNumber()); return true;
    case TColorSpaceKind::Lab: {
      TSpace* s = At(Space.Handle, Space.Kind);
      if (!s) return false;
      double b = Ops.PopNumber(), a = Ops.PopNumber(), l = Ops.PopNumber();
      Value = LabToRGBValue(s->Lab, l, a, b);
      return true;
    }
    case TColorSpaceKind::Separation:
    case TColorSpaceKind::DeviceN: {
      TSpace* s = At(Space.Handle, Space.Kind);
      if (!s) return false;
      const size_t n = static_cast<size_t>(s->Colorants < 0 ? 0 : s->Colorants);
      // The last colorant is on top; colorants past what a function reads are dropped unread.
      const size_t kept = std::min(n, TPDFFunction::kMaxInputs);
      Ops.Pop(n - kept);
      In_.assign(kept, 0.0);
      // Filled from the back: for operands 0.1 0.2 0.3, In_[2] gets 0.3 first and In_[0] gets 0.1
      // last.
      for (size_t i = kept; i > 0; --i) In_[i - 1] = Ops.PopNumber();
      Value = 0;  // black unless the tint transform gives a colour
      if (Space.Kind == TColorSpaceKind::Separation) SeparationCMYK = s->Alternate == TAlt::CMYK;
      // Compared with the full count n, not with kept, so a transform that does not match the
      // space is not run and the colour is black.
      if (s->TintTransform && s->TintTransform->InputCount() == static_cast<int>(n)) {
        s->TintTransform->Evaluate(In_, Out_);
        const size_t outs = Out_.size();
        // The number of outputs must fit the alternate space; a pairing not listed here leaves
        // black.
        if (outs == 4 && s->Alternate == TAlt::CMYK) {
          Value = CMYKToRGBValue(Out_[0], Out_[1], Out_[2], Out_[3]);
          for (int i = 0; i < 4; ++i) CMYK[i] = Out_[static_cast<size_t>(i)];
          HaveCMYK = true;
        } else if (outs == 3 &&
                   (s->Alternate == TAlt::RGB || s->Alternate == TAlt::CalRGB || s->Alternate == TAlt::ICCBased)) {
          Value = UnclampedRGB(Out_[0], Out_[1], Out_[2]);
        } else if (outs == 3 && s->Alternate == TAlt::Lab) {
          Value = LabToRGBValue(s->AlternateLab, Out_[0], Out_[1], Out_[2]);
        } else if (outs == 1 && s->Alternate == TAlt::Gray && Space.Kind == TColorSpaceKind::Separation) {
          Value = GrayValue(Out_[0]);
        }
      }
      return true;
    }
    case TColorSpaceKind::NamedPattern: {
      // The stored pattern name keeps its leading slash, while the resource keys have none.
      std::string_view name = Space.Pattern.empty() ? std::string_view() : std::string_view(Space.Pattern).substr(1);
      bool found = false;
      if (Resources) {
        TPDFDictionary* patterns = As<TPDFDictionary>(DictGet(Resources, "Pattern", true));
        TPDFDictionary* shadings = As<TPDFDictionary>(DictGet(Resources, "Shading", true));
        found = (patterns && patterns->Get(name)) || (shadings && shadings->Get(name));
      }
      if (found) return false;  // the colour stays
      // A pattern found in neither dictionary paints white.
      Value = 0xFFFFFF;
      return true;
    }
    default: return false;
  }
}

void TPDFColorSpaces::SetFillColor(TPDFGraphicsState& State, TContentOperands& Ops, TPDFDictionary* Resources) {
  // Returns before anything is popped, so the operands stay in Ops.
  if (State.GroupFlag) return;
  // Cleared before Compute, so that a colour it declines cannot leave an earlier Separation's flag
  // for MakeTextColor.
  State.SeparationAlternateCMYK = false;
  uint32_t value = 0;
  bool sepCMYK = false, haveCMYK = false;
  double cmyk[4];
  if (!Compute(State.FillSpace, Ops, Resources, value, sepCMYK, cmyk, haveCMYK)) return;
  State.FillColor = value;
  if (State.FillSpace.Kind == TColorSpaceKind::Separation) State.SeparationAlternateCMYK = sepCMYK;
  // DeviceN may also yield CMYK, but it is not kept, since sepCMYK is set only for Separation. The
  // array cmyk has no initial values and may be read only under haveCMYK.
  if (haveCMYK && (State.FillSpace.Kind == TColorSpaceKind::DeviceCMYK || sepCMYK))
    for (int i = 0; i < 4; ++i) State.FillCMYK[i] = cmyk[i];
}

void TPDFColorSpaces::SetStrokeColor(TPDFGraphicsState& State, TContentOperands& Ops, TPDFDictionary* Resources) {
  uint32_t value = 0;
  bool sepCMYK = false, haveCMYK = false;
  // Needed only as room for Compute to write to; stroke components are not kept in the state.
  double cmyk[4];
  if (!Compute(State.StrokeSpace, Ops, Resources, value, sepCMYK, cmyk, haveCMYK)) return;
  State.StrokeColor = value;
  if (State.StrokeSpace.Kind == TColorSpaceKind::Separation) State.SeparationAlternateCMYK = sepCMYK;
}

}  // namespace pagelore
