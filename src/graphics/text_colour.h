// Colour in text capture: the colour operators turn their operands into the
// state's fill (and stroke) colour, colour-space operands resolve to names
// the state keeps, and MakeTextColor gives the TPDFTextColor a captured run
// carries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "graphics/graphics_state.h"
#include "graphics/operand_stack.h"
#include "graphics/pdf_function.h"

namespace pagelore {

class TPDFDictionary;
class TPDFObject;

struct TPDFTextColor {
  std::string Text;  // "#RRGGBB", or CCMMYYKK in CMYK form
};

// The colour text for the state's fill colour; CMYK form
// when AsCMYK and the fill colour came from DeviceCMYK (or a Separation
// with a DeviceCMYK alternate).
void MakeTextColor(const TPDFGraphicsState& State, bool AsCMYK, TPDFTextColor& Color);

// Device colour conversions (components unclamped; results clamped), as RGB
// values with red in the low byte.
uint32_t CMYKToRGBValue(double C, double M, double Y, double K);
uint32_t RGBValue(double R, double G, double B);

// Lab parameters of a Lab space.
struct TLabParams {
  double WhitePoint[3] = {0.9505, 1, 1.089};
  double Range[4] = {-100, 100, -100, 100};
};
uint32_t LabToRGBValue(const TLabParams& Space, double L, double A, double B);

// The colour-space objects one renderer makes while it resolves colour
// spaces, and the colour operators that use them.
class TPDFColorSpaces {
 public:
  TPDFColorSpaces();
  ~TPDFColorSpaces();
  TPDFColorSpaces(const TPDFColorSpaces&) = delete;
  TPDFColorSpaces& operator=(const TPDFColorSpaces&) = delete;

  // The space a cs or CS operand names in Resources (DeviceRGB when nothing is found).
  TColorSpaceName ResolveColorSpaceName(std::string_view Operand, TPDFDictionary* Resources);
  // sc, scn, g, rg, k and their stroke forms, once the space is set: pop
  // the space's operands and set the fill colour (the stroke colour colours
  // no captured text, and is not kept).
  void SetFillColor(TPDFGraphicsState& State, TContentOperands& Operands, TPDFDictionary* Resources);
  void SetStrokeColor(TPDFGraphicsState& State, TContentOperands& Operands, TPDFDictionary* Resources);

 private:
  struct TSpace;
  struct TColour {
    uint32_t Value = 0;
    bool SeparationCMYK = false;
    bool HaveCMYK = false;
    double CMYK[4] = {0, 0, 0, 0};
  };
  // Pops the operands of Space and computes its colour; false when the space sets nothing.
  bool Compute(const TColorSpaceName& Space, TContentOperands& Operands, TPDFDictionary* Resources, TColour& Out);
  // The colour of components already read (the first colorant first).
  bool ComputeFrom(const TColorSpaceName& Space, const std::vector<double>& Components, TColour& Out);
  // A space given as a name or an array (not one named in the resources).
  TColorSpaceName ResolveSpaceObject(TPDFObject* Value, bool AllowIndexed);
  int32_t Add(std::unique_ptr<TSpace> Space);
  TSpace* At(int32_t Handle, TColorSpaceKind Kind) const;

  std::vector<std::unique_ptr<TSpace>> Spaces_;
  // Spaces by the object they were read from.
  std::unordered_map<const TPDFObject*, int32_t> SpaceByObject_;
  std::vector<double> In_, Out_, Palette_;
};

}  // namespace pagelore
