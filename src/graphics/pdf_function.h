// TPDFFunction: the PDF function types a tint transform can be (sampled,
// exponential, stitching and PostScript calculator), read once from their
// objects and evaluated on colour operands.
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace pagelore {

class TPDFObject;

class TPDFFunction {
 public:
  virtual ~TPDFFunction() = default;

  // Nil when Obj is not a function this reader understands.
  static std::unique_ptr<TPDFFunction> Read(TPDFObject* Obj);

  int InputCount() const { return static_cast<int>(Domain.size() / 2); }
  // No function type reads more inputs than this; further ones can be left out.
  static constexpr size_t kMaxInputs = 100;
  // Out gets the outputs, clipped to the range when one is given.
  void Evaluate(std::span<const double> In, std::vector<double>& Out) const;

 protected:
  virtual void Compute(std::span<const double> In, std::vector<double>& Out) const = 0;
  std::vector<double> Domain;
  std::vector<double> Range;

 private:
  // Budget: functions this read may still make.
  static std::unique_ptr<TPDFFunction> ReadAt(TPDFObject* Obj, int Depth, int& Budget);
  friend class TStitchingFunction;
};

}  // namespace pagelore
