// TPDFGraphicsState: the graphics and text state the content interpreter
// follows in text capture, copied by value on q and restored on Q; and
// TPDFMatrix, the six-number transformation it is made of.
#pragma once

#include <cstdint>
#include <string>

namespace pagelore {

class TPDFIndRef;

// [a b c d e f] applied to row vectors: (x, y) -> (a x + c y + e, b x + d y + f).
struct TPDFMatrix {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

  double X(double x, double y) const { return a * x + c * y + e; }
  double Y(double x, double y) const { return b * x + d * y + f; }
};

// M x N: M applied first, then N.
inline TPDFMatrix Multiply(const TPDFMatrix& M, const TPDFMatrix& N) {
  return {M.a * N.a + M.b * N.c, M.a * N.b + M.b * N.d,       M.c * N.a + M.d * N.c,
          M.c * N.b + M.d * N.d, M.e * N.a + M.f * N.c + N.e, M.e * N.b + M.f * N.d + N.f};
}

// A colour space as the state names it. Separation, DeviceN, Lab and Indexed
// refer to an object of the renderer's colour-space registry by Handle; a named
// pattern keeps the operand it was set with; Other is a name no colour
// operator acts on.
enum class TColorSpaceKind : uint8_t {
  DeviceGray,
  DeviceRGB,
  DeviceCMYK,
  Pattern,
  NamedPattern,
  Separation,
  DeviceN,
  Lab,
  Indexed,
  Other
};

struct TColorSpaceName {
  TColorSpaceKind Kind = TColorSpaceKind::DeviceGray;
  int32_t Handle = 0;
  std::string Pattern;  // the operand after "Pattern:", with its first byte
};

struct TPDFGraphicsState {
  // Colour: RGB values with red in the low byte.
  uint32_t FillColor = 0;
  double FillCMYK[4] = {0, 0, 0, 0};
  TColorSpaceName FillSpace;
  TColorSpaceName StrokeSpace;
  // The alternate space of the last Separation colour set; only "is it
  // DeviceCMYK" matters to captured text.
  bool SeparationAlternateCMYK = false;
  bool GroupFlag = false;

  TPDFMatrix CTM;
  TPDFMatrix Tm;
  TPDFMatrix Tlm;
  double Th = 100;  // horizontal scaling, percent
  double Tfs = 12;
  // The resource name after Tf (with its "/"), or "n g R" when an ExtGState
  // named the font by reference; FontRef is that reference then.
  std::string FontName;
  TPDFIndRef* FontRef = nullptr;
  double TL = 0, Tc = 0, Tw = 0, Ts = 0;
  int32_t Tr = 0;
};

}  // namespace pagelore
