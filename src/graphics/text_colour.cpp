/*
 * Turns colour operands into packed values with red in the low byte, and colour-space operands
 * into small names that the graphics state keeps. Array spaces that need data of their own are
 * read once into Spaces_, and a name refers to them by kind and handle, good only in the registry
 * that made it. SetFillColor pops operands through Compute, which puts them in component order and
 * hands them to ComputeFrom; an Indexed colour first becomes components of its base space. In_,
 * Out_ and Palette_ are scratch buffers that each call overwrites. MakeTextColor later writes the
 * stored fill colour as hex text.
 */
#include "graphics/text_colour.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "structure/numbers.h"
#include "structure/parser.h"
#include "structure/pdf_object.h"
#include "structure/stream_decode.h"

namespace pagelore {

namespace {

double Clamp01(double v) {
  if (v < 0) return 0;
  if (v > 1) return 1;
  return v;  // NaN stays and rounds to 0 below
}

// Scales a component to 0..255, rounding halves to the even neighbour: 0.5 gives 127.5 and so 128,
// while a product of 76.5 gives 76.
int64_t Byte255(double v) {
  if (v >= 0 && v <= 1) {
    // The usual component: v * 255 rounded half to even without the
    // general rounding (the fraction below is exact).
    const double x = v * 255.0;
    const int64_t w = static_cast<int64_t>(x);
    const double fraction = x - static_cast<double>(w);
    return w + (fraction > 0.5 || (fraction == 0.5 && (w & 1) != 0));
  }
  // Components outside 0..1 come here unclamped, and so does NaN, for which both comparisons above
  // are false. 1.2 gives 306, more than one byte holds.
  return RoundToInt64(v * 255.0);
}

// Unclamped components may spill into the neighbouring bytes: the value is
// what a 32-bit colour field keeps. The sums are unsigned, since components
// from a file can be huge.
uint64_t Unsigned(int64_t v) {
  // Conversion to unsigned is modulo 2^64, so a negative component becomes a large value and the
  // sums built from it wrap instead of overflowing a signed type.
  return static_cast<uint64_t>(v);
}
uint32_t Wrap(uint64_t v) {
  return static_cast<uint32_t>(v);
}

// Packs red lowest, then green, then blue, by adding rather than masking, so an excess carries
// upward: R = 1.2 gives 306, which leaves 50 in the red byte and adds 1 to green.
uint32_t UnclampedRGB(double R, double G, double B) {
  return Wrap(Unsigned(Byte255(R)) + 256 * Unsigned(Byte255(G)) + 65536 * Unsigned(Byte255(B)));
}

uint32_t GrayValue(double G) {
  // 65793 is 1 + 256 + 65536, so the multiplication copies one byte into all three channels: 0.5
  // gives 128 and then 0x808080. The component is not clamped first.
  return Wrap(Unsigned(Byte255(G)) * 65793);
}

// The name of a device space as an alternate or a resolved colour space.
enum class TAlt : uint8_t { None, Gray, RGB, CMYK, CalRGB, ICCBased, Lab, Other };

// The match is exact, and a name outside this list gives Other. None is kept for the case where no
// usable name was read, and callers treat the two differently.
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
  // A name here wins over /N even when AltOfName only gives Other for it. An /Alternate that is
  // not a name, such as an array, is passed over and the component count decides.
  if (TPDFName* alt = As<TPDFName>(DictGet(s->Dictionary, "Alternate", true))) return AltOfName(alt->Value);
  switch (DictGetInteger(s->Dictionary, "N", 0)) {
    case 1: return TAlt::Gray;
    case 3: return TAlt::RGB;
    case 4: return TAlt::CMYK;
    default: return TAlt::None;
  }
}

// Overwrites only what the dictionary gives in usable form, so Lab must come in holding its
// defaults.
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
    // The white point is taken as a whole or not at all: all three entries must be numbers, X and
    // Z positive and Y exactly 1. Otherwise the default stays.
    if (ok && v[0] > 0 && v[2] > 0 && v[1] == 1)
      for (int i = 0; i < 3; ++i) Lab.WhitePoint[i] = v[i];
  }
  // The range is taken entry by entry instead, so a single entry that is not a number keeps its
  // own default while the others change.
  if (TPDFArray* r = As<TPDFArray>(DictGet(d, "Range", true)); r && r->Count() >= 4) {
    for (int i = 0; i < 4; ++i)
      if (TPDFNumeric* n = As<TPDFNumeric>(ResolveOnce(r->Items(i)))) Lab.Range[i] = n->Value;
  }
}

}  // namespace

// Clamping first means no channel can carry into the next: 1, 0.5, 0 gives 255 + 256 * 128 =
// 0x0080FF.
uint32_t RGBValue(double R, double G, double B) {
  return UnclampedRGB(Clamp01(R), Clamp01(G), Clamp01(B));
}

// Each channel starts at 1 (white), loses a share for each ink, and is corrected by the products
// for inks that overlap. Black ink alone leaves about 0.137, 0.122 and 0.125, which become the
// bytes 35, 31 and 32. The sums can stray outside 0..1, so the result goes through RGBValue, which
// clamps.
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

// Goes from Lab to XYZ relative to the white point, then to linear RGB, then through the sRGB
// curve. Inputs are clamped first, L to 0..100 and the other two to the space's own range.
uint32_t LabToRGBValue(const TLabParams& S, double L, double A, double B) {
  auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); };
  L = clamp(L, 0, 100);
  A = clamp(A, S.Range[0], S.Range[1]);
  B = clamp(B, S.Range[2], S.Range[3]);
  auto f = [](double t) {
    constexpr double d = 6.0 / 29.0;
    // Undoes the cube root of the Lab definition. Below 6/29 a straight line replaces the cube,
    // and both give 216/24389 at the joint, so the curve has no step.
    return t >= d ? t * t * t : (t - 4.0 / 29.0) * 3 * d * d;
  };
  // L = 100 gives M = 1 and so the full white Y, while L = 0 gives 16/116 = 4/29, where the
  // straight part of f is exactly 0.
  double M = (L + 16) / 116;
  double X = S.WhitePoint[0] * f(M + A / 500);
  double Y = S.WhitePoint[1] * f(M);
  double Z = S.WhitePoint[2] * f(M - B / 200);
  double lin[3] = {2.0416 * X - 0.565 * Y - 0.3447 * Z, -0.9692 * X + 1.876 * Y + 0.0416 * Z,
                   0.0134 * X - 0.1184 * Y + 1.0152 * Z};
  // Negative channels, which colours outside the RGB gamut produce, take the linear branch, so pow
  // never gets a negative base. RGBValue then clamps them to 0.
  for (double& v : lin) v = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
  return RGBValue(lin[0], lin[1], lin[2]);
}

void MakeTextColor(const TPDFGraphicsState& State, bool AsCMYK, TPDFTextColor& Color) {
  char buf[64];
  // The CMYK form depends on the state as well as on the request: any other fill falls through to
  // the RGB form even when AsCMYK is set.
  if (AsCMYK && (State.FillSpace.Kind == TColorSpaceKind::DeviceCMYK || State.SeparationAlternateCMYK)) {
    int n = 0;
    // Full ink gives FF and none gives 00. Wrap limits a value to 32 bits, thus to eight digits,
    // so four of them and the terminator fit in buf.
    for (double v : State.FillCMYK)
      n += std::snprintf(buf + n, sizeof buf - static_cast<size_t>(n), "%02X", Wrap(Unsigned(Byte255(v))));
    Color.Text.assign(buf, static_cast<size_t>(n));
    return;
  }
  // "#RRGGBB", upper case; every shown string asks for it.
  static constexpr char kHex[] = "0123456789ABCDEF";
  // Red sits in the low byte, so taking bytes from the bottom up writes them in RRGGBB order:
  // 0x0000FF becomes "#FF0000". Bits above the lowest 24 are ignored.
  const uint32_t v = State.FillColor;
  buf[0] = '#';
  for (int k = 0; k < 3; ++k) {
    const uint32_t byte = (v >> (8 * k)) & 0xFF;
    buf[1 + 2 * k] = kHex[byte >> 4];
    buf[2 + 2 * k] = kHex[byte & 0xF];
  }
  Color.Text.assign(buf, 7);
}

// A Separation, DeviceN, Lab or Indexed space of the registry.
struct TPDFColorSpaces::TSpace {
  TColorSpaceKind Kind = TColorSpaceKind::Separation;
  // Stays 1 for a Separation space. For DeviceN it is the length of the names array, or 0 when
  // there is none.
  int32_t Colorants = 1;
  TAlt Alternate = TAlt::None;
  TLabParams AlternateLab;  // when the alternate is a Lab space
  TLabParams Lab;           // a Lab space itself
  // Null when the function could not be read; ComputeFrom then gives black.
  std::unique_ptr<TPDFFunction> TintTransform;
  // Indexed: the base space, the highest index and the palette bytes (one per
  // base component per entry).
  TColorSpaceName Base;
  // Stays 0 when the base cannot be used with a palette, and Compute then sets no colour.
  int32_t BaseComponents = 0;
  int32_t Hival = 0;
  // Cut to the bytes the entries need, but it may be shorter, so reads check its size.
  std::string Palette;
};

// The constructor and destructor are defined here because TSpace is complete only in this file,
// and the unique_ptr elements need the full type to delete it.
TPDFColorSpaces::TPDFColorSpaces() = default;
TPDFColorSpaces::~TPDFColorSpaces() = default;

// The handle is the index in Spaces_. Nothing is ever removed, so a handle stays valid as long as
// the registry, and TSpace pointers survive growth of the vector because each space is allocated
// on its own.
int32_t TPDFColorSpaces::Add(std::unique_ptr<TSpace> Space) {
  Spaces_.push_back(std::move(Space));
  return static_cast<int32_t>(Spaces_.size() - 1);
}

// Checking the kind as well as the index matters because names without a registered space also
// carry handle 0. Null means there is no such space of that kind.
TPDFColorSpaces::TSpace* TPDFColorSpaces::At(int32_t Handle, TColorSpaceKind Kind) const {
  if (Handle < 0 || static_cast<size_t>(Handle) >= Spaces_.size()) return nullptr;
  TSpace* s = Spaces_[static_cast<size_t>(Handle)].get();
  return s->Kind == Kind ? s : nullptr;
}

TColorSpaceName TPDFColorSpaces::ResolveColorSpaceName(std::string_view Operand, TPDFDictionary* Resources) {
  // The four built-in names are tested before the resources, so a /ColorSpace entry with the same
  // name has no effect on them.
  if (Operand == "/DeviceRGB") return {TColorSpaceKind::DeviceRGB, 0, {}};
  if (Operand == "/DeviceGray") return {TColorSpaceKind::DeviceGray, 0, {}};
  if (Operand == "/DeviceCMYK") return {TColorSpaceKind::DeviceCMYK, 0, {}};
  if (Operand == "/Pattern") return {TColorSpaceKind::Pattern, 0, {}};
  TPDFDictionary* spaces = As<TPDFDictionary>(DictGet(Resources, "ColorSpace", true));
  // What an unresolved operand gives.
  if (!spaces || Operand.empty()) return {TColorSpaceKind::DeviceRGB, 0, {}};
  std::string storage;
  return ResolveSpaceObject(DictGet(spaces, NameTokenKey(Operand, storage), true), true);
}

// Plain names and simple families become a kind with no handle. Separation, DeviceN, Lab and
// Indexed arrays are read into a TSpace and registered. What is not recognised keeps DeviceRGB.
TColorSpaceName TPDFColorSpaces::ResolveSpaceObject(TPDFObject* Value, bool AllowIndexed) {
  TColorSpaceName name;
  name.Kind = TColorSpaceKind::DeviceRGB;  // what a space nothing acts on gives
  Value = ResolveOnce(Value);
  if (TPDFName* n = As<TPDFName>(Value)) {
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
  TPDFArray* a = As<TPDFArray>(Value);
  TPDFName* family = a ? As<TPDFName>(ResolveOnce(a->Items(0))) : nullptr;
  if (!family) return name;
  const std::string& f = family->Value;
  if (f == "ICCBased") {
    // None leaves DeviceRGB in place. An alternate such as Lab or CalRGB gives Other, for which
    // Compute pops nothing and the current colour stays.
    switch (ICCAlternate(a->Items(1))) {
      case TAlt::Gray: name.Kind = TColorSpaceKind::DeviceGray; break;
      case TAlt::RGB: name.Kind = TColorSpaceKind::DeviceRGB; break;
      case TAlt::CMYK: name.Kind = TColorSpaceKind::DeviceCMYK; break;
      case TAlt::None: break;
      default: name.Kind = TColorSpaceKind::Other; break;  // an /Alternate name no operator acts on
    }
    return name;
  }
  // The calibration dictionary is not read: CalGray acts as DeviceGray, and a CalRGB array drops
  // out at the family test below as DeviceRGB.
  if (f == "CalGray") {
    name.Kind = TColorSpaceKind::DeviceGray;
    return name;
  }
  if (f == "Pattern") {
    name.Kind = TColorSpaceKind::Pattern;
    return name;
  }
  const bool separation = f == "Separation", deviceN = f == "DeviceN", lab = f == "Lab";
  // The call for a base space passes false, so an Indexed base comes back as DeviceRGB and the
  // recursion goes one level deep at most, even if an array names itself as its base.
  const bool indexed = AllowIndexed && (f == "Indexed" || f == "I");
  if (!separation && !deviceN && !lab && !indexed) return name;
  const TColorSpaceKind kind = separation ? TColorSpaceKind::Separation
                               : deviceN  ? TColorSpaceKind::DeviceN
                               : lab      ? TColorSpaceKind::Lab
                                          : TColorSpaceKind::Indexed;
  // A space read from the same object behaves the same: read it once. (Not
  // by operand: a form's /CS0 need not be the page's.)
  if (auto it = SpaceByObject_.find(a); it != SpaceByObject_.end()) return {kind, it->second, {}};
  auto space = std::make_unique<TSpace>();
  space->Kind = kind;
  if (lab) {
    ReadLab(a->Items(1), space->Lab);
  } else if (indexed) {
    // The base is a device, Lab, ICC, Separation or DeviceN space, never another Indexed one.
    space->Base = ResolveSpaceObject(a->Items(1), false);
    // BaseComponents is both the number of palette bytes per entry and the number of components
    // handed to the base. Kinds not listed, such as Pattern and Other, leave it at 0.
    switch (space->Base.Kind) {
      case TColorSpaceKind::DeviceGray:
      case TColorSpaceKind::Separation: space->BaseComponents = 1; break;
      case TColorSpaceKind::DeviceRGB:
      case TColorSpaceKind::Lab: space->BaseComponents = 3; break;
      case TColorSpaceKind::DeviceCMYK: space->BaseComponents = 4; break;
      case TColorSpaceKind::DeviceN:
        // A DeviceN base counts only with 1 to kMaxInputs colorants, which also bounds the palette
        // size below.
        if (TSpace* base = At(space->Base.Handle, TColorSpaceKind::DeviceN))
          if (base->Colorants > 0 && static_cast<size_t>(base->Colorants) <= TPDFFunction::kMaxInputs)
            space->BaseComponents = base->Colorants;
        break;
      default: break;
    }
    if (TPDFNumeric* h = As<TPDFNumeric>(ResolveOnce(a->Items(2))))
      space->Hival = static_cast<int32_t>(std::clamp<int64_t>(h->AsInteger(), 0, 255));
    // With Hival at most 255 and at most 100 components, this is never above 25600 bytes. A Hival
    // of 15 over DeviceRGB needs 16 * 3 = 48.
    const size_t needed = static_cast<size_t>(space->Hival + 1) * static_cast<size_t>(space->BaseComponents);
    TPDFObject* lookup = ResolveOnce(a->Items(3));
    if (TPDFString* str = As<TPDFString>(lookup))
      space->Palette = str->Value.substr(0, needed);
    else if (TPDFStream* st = As<TPDFStream>(lookup))
      space->Palette = DecodeStream(st, needed);
  } else {
    // The names array matters only for its length; the colorant names themselves are not looked
    // at.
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
        // An ICC alternate is replaced by the device space it stands for when that is known.
        // Otherwise ICCBased remains, and ComputeFrom takes three tint outputs as RGB.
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
  // Registered only once fully read. Resolving an Indexed base may have registered that base
  // already, so the handle is known only now. The map key is the array's address, so an entry
  // holds only while that array stays in memory.
  int32_t handle = Add(std::move(space));
  SpaceByObject_.emplace(a, handle);
  return {kind, handle, {}};
}

// Checks that the space exists before popping, so for an unknown handle the operands stay on the
// stack and the result is false.
bool TPDFColorSpaces::Compute(const TColorSpaceName& Space, TContentOperands& Ops, TPDFDictionary* Resources,
                              TColour& Out) {
  // The operands, the last component on top of the stack.
  auto pop = [&](size_t N) {
    // The top of the stack is the last component, so the buffer is filled from the end: for 1 0 0
    // rg, the pops give blue, green, then red, and In_ reads 1, 0, 0.
    In_.assign(N, 0.0);
    for (size_t i = N; i > 0; --i) In_[i - 1] = Ops.PopNumber();
  };
  switch (Space.Kind) {
    case TColorSpaceKind::DeviceRGB:
    case TColorSpaceKind::Lab: {
      if (Space.Kind == TColorSpaceKind::Lab && !At(Space.Handle, Space.Kind)) return false;
      pop(3);
      return ComputeFrom(Space, In_, Out);
    }
    case TColorSpaceKind::DeviceCMYK: pop(4); return ComputeFrom(Space, In_, Out);
    case TColorSpaceKind::DeviceGray: pop(1); return ComputeFrom(Space, In_, Out);
    case TColorSpaceKind::Separation:
    case TColorSpaceKind::DeviceN: {
      TSpace* s = At(Space.Handle, Space.Kind);
      if (!s) return false;
      const size_t n = static_cast<size_t>(s->Colorants < 0 ? 0 : s->Colorants);
      // Colorants past what a function reads are dropped unread.
      const size_t kept = std::min(n, TPDFFunction::kMaxInputs);
      // The surplus lies on top of the stack and must go first. With 120 colorants, 20 are dropped
      // here and the first 100 are then read into In_.
      Ops.Pop(n - kept);
      pop(kept);
      return ComputeFrom(Space, In_, Out);
    }
    case TColorSpaceKind::Indexed: {
      TSpace* s = At(Space.Handle, Space.Kind);
      if (!s) return false;
      // The index is popped before the base is tested, so the operand is used up even when the
      // space then sets no colour.
      const double index = Ops.PopNumber();
      if (s->BaseComponents == 0) return false;
      // The palette entry of the index (rounded, within 0..Hival); bytes the palette lacks read 0.
      const int64_t i = std::clamp<int64_t>(RoundToInt64(std::isfinite(index) ? index : 0), 0, s->Hival);
      const size_t n = static_cast<size_t>(s->BaseComponents);
      const TSpace* labBase = s->Base.Kind == TColorSpaceKind::Lab ? At(s->Base.Handle, TColorSpaceKind::Lab) : nullptr;
      Palette_.assign(n, 0.0);
      for (size_t k = 0; k < n; ++k) {
        // Entries lie one after another: index 2 with three components reads bytes 6, 7 and 8.
        const size_t at = static_cast<size_t>(i) * n + k;
        const double v = at < s->Palette.size() ? static_cast<unsigned char>(s->Palette[at]) / 255.0 : 0.0;
        if (labBase) {
          // L* over 0..100, a* and b* over their ranges.
          const double lo = k == 0 ? 0 : labBase->Lab.Range[2 * (k - 1)],
                       hi = k == 0 ? 100 : labBase->Lab.Range[2 * k - 1];
          // For k = 1 the bounds are Range[0] and Range[1], for k = 2 they are Range[2] and
          // Range[3]. With the default range, byte 0 gives -100 and byte 255 gives 100.
          Palette_[k] = lo + v * (hi - lo);
        } else {
          Palette_[k] = v;
        }
      }
      // The base is never Indexed itself, and ComputeFrom has no case for that kind. Palette_ is
      // separate from In_ and Out_, so a base with a tint transform can write its outputs while
      // reading these components.
      return ComputeFrom(s->Base, Palette_, Out);
    }
    case TColorSpaceKind::NamedPattern: {
      std::string storage;
      std::string_view name = NameTokenKey(Space.Pattern, storage);
      bool found = false;
      if (Resources) {
        TPDFDictionary* patterns = As<TPDFDictionary>(DictGet(Resources, "Pattern", true));
        TPDFDictionary* shadings = As<TPDFDictionary>(DictGet(Resources, "Shading", true));
        found = (patterns && patterns->Get(name)) || (shadings && shadings->Get(name));
      }
      if (found) return false;  // the colour stays
      // A pattern name found in neither dictionary paints white, while a known one above leaves
      // the colour as it was.
      Out.Value = 0xFFFFFF;
      return true;
    }
    // Pattern and Other end here: no operand is popped and the caller keeps the old colour.
    default: return false;
  }
}

bool TPDFColorSpaces::ComputeFrom(const TColorSpaceName& Space, const std::vector<double>& C, TColour& Out) {
  // Components that C lacks read as 0, so a short vector is never read past its end.
  auto at = [&](size_t i) { return i < C.size() ? C[i] : 0.0; };
  switch (Space.Kind) {
    case TColorSpaceKind::DeviceRGB: Out.Value = RGBValue(at(0), at(1), at(2)); return true;
    case TColorSpaceKind::DeviceCMYK:
      // The ink values are kept unclamped beside the RGB value, because the CMYK text is made from
      // them and not from the converted colour.
      for (int i = 0; i < 4; ++i) Out.CMYK[i] = at(static_cast<size_t>(i));
      Out.HaveCMYK = true;
      Out.Value = CMYKToRGBValue(at(0), at(1), at(2), at(3));
      return true;
    case TColorSpaceKind::DeviceGray: Out.Value = GrayValue(at(0)); return true;
    case TColorSpaceKind::Lab: {
      TSpace* s = At(Space.Handle, Space.Kind);
      if (!s) return false;
      Out.Value = LabToRGBValue(s->Lab, at(0), at(1), at(2));
      return true;
    }
    case TColorSpaceKind::Separation:
    case TColorSpaceKind::DeviceN: {
      TSpace* s = At(Space.Handle, Space.Kind);
      if (!s) return false;
      const size_t n = static_cast<size_t>(s->Colorants < 0 ? 0 : s->Colorants);
      Out.Value = 0;  // black unless the tint transform gives a colour
      if (Space.Kind == TColorSpaceKind::Separation) Out.SeparationCMYK = s->Alternate == TAlt::CMYK;
      // The transform runs only when its input count equals the full colorant count; otherwise the
      // colour stays black. The span is cut to the components present.
      if (s->TintTransform && s->TintTransform->InputCount() == static_cast<int>(n)) {
        s->TintTransform->Evaluate(std::span<const double>(C.data(), std::min(C.size(), n)), Out_);
        const size_t outs = Out_.size();
        // Each branch needs the output count to fit the alternate space. A mismatch, such as three
        // outputs for DeviceCMYK, leaves black.
        if (outs == 4 && s->Alternate == TAlt::CMYK) {
          Out.Value = CMYKToRGBValue(Out_[0], Out_[1], Out_[2], Out_[3]);
          for (int i = 0; i < 4; ++i) Out.CMYK[i] = Out_[static_cast<size_t>(i)];
          Out.HaveCMYK = true;
        } else if (outs == 3 &&
                   (s->Alternate == TAlt::RGB || s->Alternate == TAlt::CalRGB || s->Alternate == TAlt::ICCBased)) {
          // Tint outputs are packed without clamping here, unlike DeviceRGB operands. Evaluate has
          // already clipped them if the function gives a range.
          Out.Value = UnclampedRGB(Out_[0], Out_[1], Out_[2]);
        } else if (outs == 3 && s->Alternate == TAlt::Lab) {
          Out.Value = LabToRGBValue(s->AlternateLab, Out_[0], Out_[1], Out_[2]);
        } else if (outs == 1 && s->Alternate == TAlt::Gray && Space.Kind == TColorSpaceKind::Separation) {
          Out.Value = GrayValue(Out_[0]);
        }
      }
      return true;
    }
    default: return false;
  }
}

void TPDFColorSpaces::SetFillColor(TPDFGraphicsState& State, TContentOperands& Ops, TPDFDictionary* Resources) {
  // With the flag set, the operator does nothing at all, and even its operands stay on the stack.
  if (State.GroupFlag) return;
  // Cleared before a colour is chosen, so the mark of an earlier Separation colour does not give a
  // new device colour the CMYK form.
  State.SeparationAlternateCMYK = false;
  // The device spaces most colours are set in, as Compute reads them.
  if (State.FillSpace.Kind == TColorSpaceKind::DeviceGray) {
    State.FillColor = GrayValue(Ops.PopNumber());
    return;
  }
  if (State.FillSpace.Kind == TColorSpaceKind::DeviceRGB) {
    // The declarators are evaluated left to right, so blue comes off the top first. Popping inside
    // the RGBValue argument list would leave that order unspecified.
    const double b = Ops.PopNumber(), g = Ops.PopNumber(), r = Ops.PopNumber();
    State.FillColor = RGBValue(r, g, b);
    return;
  }
  TColour c;
  // On false, FillColor and FillCMYK keep their earlier values.
  if (!Compute(State.FillSpace, Ops, Resources, c)) return;
  State.FillColor = c.Value;
  if (State.FillSpace.Kind == TColorSpaceKind::Separation) State.SeparationAlternateCMYK = c.SeparationCMYK;
  // DeviceN and Indexed colours over DeviceCMYK also come with ink values, but those kinds are not
  // shown in CMYK form for their own sake, so the values are stored only for the spaces
  // MakeTextColor checks.
  if (c.HaveCMYK && (State.FillSpace.Kind == TColorSpaceKind::DeviceCMYK || c.SeparationCMYK))
    for (int i = 0; i < 4; ++i) State.FillCMYK[i] = c.CMYK[i];
}

void TPDFColorSpaces::SetStrokeColor(TPDFGraphicsState& State, TContentOperands& Ops, TPDFDictionary*) {
  // Captured text is never in the stroke colour: its operands go as Compute
  // would take them, and a Separation space notes whether its alternate is
  // DeviceCMYK, which decides the CMYK form of the text colour.
  const TColorSpaceName& space = State.StrokeSpace;
  switch (space.Kind) {
    case TColorSpaceKind::DeviceGray: Ops.Pop(1); return;
    case TColorSpaceKind::DeviceRGB: Ops.Pop(3); return;
    case TColorSpaceKind::DeviceCMYK: Ops.Pop(4); return;
    case TColorSpaceKind::Lab:
      // As in Compute, operands are popped only when the handle leads to a Lab space.
      if (At(space.Handle, space.Kind)) Ops.Pop(3);
      return;
    case TColorSpaceKind::Separation:
    case TColorSpaceKind::DeviceN: {
      const TSpace* s = At(space.Handle, space.Kind);
      if (!s) return;
      // The whole count goes at once, with no limit of kMaxInputs, since no component is read.
      Ops.Pop(static_cast<size_t>(s->Colorants < 0 ? 0 : s->Colorants));
      if (space.Kind == TColorSpaceKind::Separation) State.SeparationAlternateCMYK = s->Alternate == TAlt::CMYK;
      return;
    }
    case TColorSpaceKind::Indexed:
      if (At(space.Handle, space.Kind)) Ops.Pop(1);
      return;
    default: return;
  }
}

}  // namespace pagelore
